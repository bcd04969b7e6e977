/*
 * Exercises PlayerControl as it hosts a MediaControl in a child widget of a shown test window,
 * takes event callbacks through Advise and turns border styles into a HostFrame. Create always
 * places the host at 10,20 with size 300x200. SurfaceOf finds the VideoSurface inside the host so
 * that QTest input can be sent to it. Synthetic clicks and keys on that surface travel through the
 * control to callbacks made by EventLog's Recorder, and each test reads the log by the recorder's
 * tag. A new Create replaces the former control, so tests that watch the old one hold it in a
 * QPointer and wait for it to be deleted.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "EventLog.h"
#include "player/HostFrame.h"
#include "player/MediaControl.h"
#include "player/PlayerControl.h"
#include "player/VideoSurface.h"

namespace tunelark::test {
namespace {

class PlayerHostTest : public testing::Test {
protected:
    // The window must be shown first. A Qt child widget counts as visible only when its ancestors
    // are, and the isVisible check on the host relies on that.
    void SetUp() override {
        window_.resize(600, 400);
        window_.show();
    }

    QWidget* Create(int32_t borderStyle = 0) {
        return player_.Create(&window_, 10, 20, 300, 200, borderStyle);
    }
    // findChild returns the first matching descendant of the host, or null if there is none.
    static VideoSurface* SurfaceOf(QWidget* hostWindow) {
        return hostWindow->findChild<VideoSurface*>();
    }

    QWidget window_;
    PlayerControl player_;
    EventLog log_;
};

TEST_F(PlayerHostTest, HostsTheControlInAChildWindowAtThePlaceGiven) {
    QWidget* hosted = Create();
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->parentWidget(), &window_);
    EXPECT_EQ(hosted->geometry(), QRect(10, 20, 300, 200));
    EXPECT_TRUE(hosted->isVisible());
    EXPECT_TRUE(player_.Control().IsAlive());
    EXPECT_EQ(player_.Window(), hosted);
}

TEST_F(PlayerHostTest, WithoutAParentNothingIsHostedAndTheFormerControlEnds) {
    Create();
    // A QPointer turns null once the MediaControl is deleted, so the test can see the end of a
    // control that is deleted only later, while the event loop runs.
    const QPointer<MediaControl> former = &player_.Control();
    EXPECT_EQ(player_.Create(nullptr, 0, 0, 50, 50), nullptr);
    EXPECT_FALSE(player_.Control().IsAlive());
    EXPECT_FALSE(player_.Advise(kClick, log_.Recorder(1), 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return former.isNull(); }));
}

TEST_F(PlayerHostTest, EveryEventOfTheControlCanBeRegistered) {
    EXPECT_FALSE(player_.Advise(kClick, log_.Recorder(kClick), 0));  // nothing hosted yet
    QWidget* hosted = Create();
    for (const int32_t id : kMediaEventIds) {
        EXPECT_TRUE(player_.Advise(id, log_.Recorder(id), 0)) << id;
    }
    // Each registration reached its own event: a click reaches the one for 6505 only.
    QTest::mouseClick(SurfaceOf(hosted), Qt::LeftButton);
    // One mouseClick is a press followed by a release, so it yields both a click and a mouse-down
    // but no double click.
    EXPECT_EQ(log_.Of(kClick).size(), 1u);
    EXPECT_EQ(log_.Of(kMouseDown).size(), 1u);
    EXPECT_TRUE(log_.Of(kDoubleClick).empty());
}

TEST_F(PlayerHostTest, EventsReachTheCallbackWithTheUserValueFirst) {
    QWidget* hosted = Create();
    ASSERT_TRUE(player_.Advise(kClick, log_.Recorder(kClick), 41));
    ASSERT_TRUE(player_.Advise(kMouseDown, log_.Recorder(kMouseDown), 42));
    ASSERT_TRUE(player_.Advise(kKeyDown, log_.Recorder(kKeyDown), 43));
    ASSERT_TRUE(player_.Advise(kKeyPress, log_.Recorder(kKeyPress), 44));
    ASSERT_TRUE(player_.Advise(kKeyUp, log_.Recorder(kKeyUp), 45));
    VideoSurface* surface = SurfaceOf(hosted);

    QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
    QTest::keyClick(surface, Qt::Key_A);

    ASSERT_EQ(log_.Of(kClick).size(), 1u);
    EXPECT_EQ(log_.Of(kClick)[0].userValue, 41);
    EXPECT_EQ(log_.Of(kClick)[0].args, (EventArgs{kButtonLeft, kShiftKey, 30, 40}));
    EXPECT_EQ(log_.Of(kMouseDown)[0].userValue, 42);
    // Key A without Shift gives key code 65 with shift state 0 for both down and up. The press
    // event gets the typed character instead, 97 for lowercase 'a'.
    EXPECT_EQ(log_.Of(kKeyDown)[0].args, (EventArgs{65, 0}));
    EXPECT_EQ(log_.Of(kKeyPress)[0].args, (EventArgs{97}));
    EXPECT_EQ(log_.Of(kKeyUp)[0].args, (EventArgs{65, 0}));
    EXPECT_EQ(log_.Of(kKeyUp)[0].userValue, 45);
}

TEST_F(PlayerHostTest, ALaterRegistrationReplacesTheEarlierOne) {
    QWidget* hosted = Create();
    ASSERT_TRUE(player_.Advise(kClick, log_.Recorder(1), 10));
    ASSERT_TRUE(player_.Advise(kClick, log_.Recorder(2), 20));
    QTest::mouseClick(SurfaceOf(hosted), Qt::LeftButton);
    EXPECT_TRUE(log_.Of(1).empty());
    ASSERT_EQ(log_.Of(2).size(), 1u);
    EXPECT_EQ(log_.Of(2)[0].userValue, 20);
}

TEST_F(PlayerHostTest, ASecondControlDisconnectsAndEndsTheFirst) {
    QWidget* first = Create();
    const QPointer<MediaControl> firstControl = &player_.Control();
    ASSERT_TRUE(player_.Advise(kClick, log_.Recorder(1), 0));

    QWidget* second = Create();
    ASSERT_NE(second, first);
    EXPECT_NE(&player_.Control(), firstControl.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstControl.isNull(); }));
    // The first host widget still exists and can be clicked, but its ended control delivers
    // nothing.
    QTest::mouseClick(SurfaceOf(first), Qt::LeftButton);
    EXPECT_TRUE(log_.calls.empty());

    // The new control starts with no registrations of its own.
    QTest::mouseClick(SurfaceOf(second), Qt::LeftButton);
    EXPECT_TRUE(log_.calls.empty());
    ASSERT_TRUE(player_.Advise(kClick, log_.Recorder(2), 0));
    QTest::mouseClick(SurfaceOf(second), Qt::LeftButton);
    EXPECT_EQ(log_.Of(2).size(), 1u);
}

TEST_F(PlayerHostTest, BorderStylesBecomeTheFrame) {
    struct Case {
        int32_t style;
        BorderEdges edges;
        int margin;
    };
    const Case cases[] = {
        {0, {}, 0},
        {1, {.clientEdge = true}, 2},
        {2, {.dialogFrame = true}, 3},
        {3, {.staticEdge = true}, 1},
        {4, {.dialogFrame = true, .clientEdge = true}, 5},
        {5, {.singleLine = true}, 1},
        {9, {}, 0},
        {-1, {}, 0},
    };
    for (const Case& c : cases) {
        auto* frame = qobject_cast<HostFrame*>(Create(c.style));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Edges(), c.edges) << c.style;
        EXPECT_EQ(frame->Surface()->geometry(),
                  QRect(c.margin, c.margin, 300 - 2 * c.margin, 200 - 2 * c.margin))
            << c.style;
    }
}

}  // namespace
}  // namespace tunelark::test
