/*
 * Tests that putting a PlayerControl in full screen makes its top-level window full screen with
 * only the player covering it. Leaving must restore the player's geometry, the other widgets'
 * visibility and the stacking order. Full screen is entered by writing fullScreen, by
 * double-clicking the surface, or from a player on a hidden tab. It is left by writing false, by
 * pressing Escape, by closing the player, or by destroying the window. Each outcome is polled with
 * QTest::qWaitFor, because the window does not change within the call.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "player/PlayerControl.h"
#include "player/VideoSurface.h"

namespace tunelark::test {
namespace {

// Upper limit for each poll, in milliseconds. qWaitFor returns as soon as its condition holds.
constexpr int kFullScreenWaitMs = 10000;

// A main window shaped like the application's: a layout, tabs, a group box with the player
// beside a button.
class FullScreenTest : public testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window_);
        label_ = new QLabel("search", &window_);
        auto* tabs = new QTabWidget(&window_);
        layout->addWidget(label_);
        layout->addWidget(tabs);
        auto* page = new QWidget;
        tabs->addTab(page, "MV");
        box_ = new QGroupBox("box", page);
        box_->setGeometry(5, 5, 500, 300);
        button_ = new QPushButton("full", page);
        button_->setGeometry(5, 310, 80, 25);
        window_.resize(640, 480);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // The player is created only after the window is exposed. It goes inside the group box at
        // 1,9 with size 485 by 240.
        ASSERT_NE(player_.Create(box_, 1, 9, 485, 240), nullptr);
    }

    bool CoversWindow() const {
        // Maps the player's origin into window coordinates, so the check holds only when the
        // player fills the window exactly from 0,0.
        const QRect covered(player_.Window()->mapTo(&window_, QPoint(0, 0)),
                            player_.Window()->size());
        return window_.isFullScreen() && covered == window_.rect();
    }
    bool Restored() const {
        // The rectangle must match the one given to Create in SetUp, and the label and button
        // outside the group box must be shown again.
        return !window_.isFullScreen() && player_.Window()->geometry() == QRect(1, 9, 485, 240) &&
               label_->isVisible() && button_->isVisible() && StackedAsBefore();
    }
    // Full screen raised the group box over the button made after it; leaving puts it back.
    bool StackedAsBefore() const {
        const QObjectList& siblings = box_->parentWidget()->children();
        // Qt keeps children in stacking order, lowest first, so the box must again come before the
        // button.
        return siblings.indexOf(box_) < siblings.indexOf(button_);
    }

    QWidget window_;
    QLabel* label_ = nullptr;
    QGroupBox* box_ = nullptr;
    QPushButton* button_ = nullptr;
    PlayerControl player_;
};

TEST_F(FullScreenTest, WritingFullScreenShowsOnlyThePlayerThenRestores) {
    EXPECT_TRUE(player_.Control().fullScreen(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CoversWindow(); }, kFullScreenWaitMs));
    EXPECT_FALSE(label_->isVisible());
    EXPECT_FALSE(button_->isVisible());

    // The write returns false at once, while the window leaves full screen later.
    EXPECT_FALSE(player_.Control().fullScreen(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Restored(); }, kFullScreenWaitMs));
}

TEST_F(FullScreenTest, DoubleClickEntersAndEscapeLeaves) {
    auto* surface = player_.Window()->findChild<VideoSurface*>();
    QTest::mouseDClick(surface, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CoversWindow(); }, kFullScreenWaitMs));
    EXPECT_TRUE(player_.Control().fullScreen());

    QTest::keyClick(surface, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Restored(); }, kFullScreenWaitMs));
    EXPECT_FALSE(player_.Control().fullScreen());
}

TEST_F(FullScreenTest, ClosingThePlayerInFullScreenRestoresTheWindow) {
    player_.Control().fullScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CoversWindow(); }, kFullScreenWaitMs));
    player_.Close();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !window_.isFullScreen() && label_->isVisible() && button_->isVisible(); },
        kFullScreenWaitMs));
}

TEST(FullScreenWindowTest, TheWindowMayCloseWhileThePlayerIsFullScreen) {
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    window->show();
    PlayerControl player;
    ASSERT_NE(player.Create(window.get(), 1, 9, 200, 100), nullptr);
    player.Control().fullScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen(); }, kFullScreenWaitMs));
    // Destroying the window while the player is in full screen must leave the player with no
    // window and reporting full screen off.
    window.reset();
    EXPECT_EQ(player.Window(), nullptr);
    EXPECT_FALSE(player.Control().fullScreen());
}

TEST(FullScreenWindowTest, APlayerOnAHiddenTabIsShownForFullScreen) {
    QWidget window;
    auto* tabs = new QTabWidget(&window);
    tabs->setGeometry(0, 0, 600, 400);
    auto* front = new QWidget;
    auto* back = new QWidget;
    tabs->addTab(front, "front");
    tabs->addTab(back, "player");
    window.resize(640, 480);
    window.show();
    PlayerControl player;
    ASSERT_NE(player.Create(back, 1, 9, 300, 200), nullptr);
    // The player's tab is not the current one, so its window starts hidden.
    ASSERT_FALSE(player.Window()->isVisible());

    player.Control().fullScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isFullScreen(); }, kFullScreenWaitMs));
    EXPECT_TRUE(player.Window()->isVisible());
    EXPECT_FALSE(front->isVisible());

    player.Control().fullScreen(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isFullScreen(); }, kFullScreenWaitMs));
    EXPECT_FALSE(player.Window()->isVisible());
    EXPECT_TRUE(front->isVisible());
    // Leaving full screen brings back the tab that was current before.
    EXPECT_EQ(tabs->currentWidget(), front);
}

}  // namespace
}  // namespace tunelark::test
