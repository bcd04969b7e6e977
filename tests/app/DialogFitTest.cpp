#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/MainWindow.h"
#include "app/QtUi.h"
#include "app/SettingsDialog.h"
#include "app/SkinEngine.h"
#include "tests/app/TestWindow.h"
#include "tests/app/WithSkin.h"

namespace tunelark {
namespace {

// A push button as a dialog's should be: its text with room around it, and no smaller than
// the style makes a button of that text.
void ExpectRoomyButton(const QPushButton& button) {
    const QFontMetrics metrics = button.fontMetrics();
    const std::string name = button.text().toStdString();
    EXPECT_GE(button.width(), metrics.horizontalAdvance(button.text()) + 16) << name;
    EXPECT_GE(button.height(), metrics.height() + 6) << name;
    EXPECT_GE(button.width(), button.minimumSizeHint().width()) << name;
}

// Nothing in `dialog` is cut: each shown control has the room it needs, inside its parent.
void ExpectNothingCut(QWidget& dialog) {
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != &dialog) continue;
        const std::string name = widget->metaObject()->className() + std::string(" ") +
                                 widget->objectName().toStdString();
        const QSize needed = widget->minimumSizeHint();
        EXPECT_GE(widget->width(), needed.width()) << name;
        EXPECT_GE(widget->height(), needed.height()) << name;
        EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry())) << name;
        if (auto* button = qobject_cast<QPushButton*>(widget)) ExpectRoomyButton(*button);
    }
}

using DialogFitTest = test::WithSkin;

// The settings as the window opens them: a dialog of its own, the main window its parent.
TEST_F(DialogFitTest, TheSettingsLayOutByTheirContentAndGrow) {
    test::TestWindow parts;
    MainWindow& window = parts.window;
    SettingsDialog dialog(&window);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ExpectNothingCut(dialog);
    // The screen has room for the whole form: no scrolling, and all of it on the screen.
    const auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    const QSize screen = dialog.screen()->availableGeometry().size();
    EXPECT_EQ(dialog.size().boundedTo(screen), dialog.size());
    const auto* address = dialog.findChild<QWidget*>("services.music");
    ASSERT_NE(address, nullptr);
    const int narrow = address->width();
    dialog.resize(dialog.width() + 200, dialog.height() + 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return address->width() > narrow; }));
    ExpectNothingCut(dialog);
}

// The message boxes the window shows, each checked while it is up and then answered.
TEST_F(DialogFitTest, MessageBoxesHaveRoomyButtons) {
    QtUi ui;
    const std::function<void()> shows[] = {
        [&] { ui.ShowMessage(MessageIcon::Error, "错误提示", "请先设置下载目录！"); },
        [&] { (void)ui.AskServicesNotSet(); },
        [&] { (void)ui.Confirm("从列表中移除", "从列表中移除“a.mp3”？", "移除"); },
    };
    for (const auto& show : shows) {
        int checked = 0;
        QTimer check;
        check.setInterval(0);
        QObject::connect(&check, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            check.stop();
            ExpectNothingCut(*box);
            checked = static_cast<int>(box->findChildren<QPushButton*>().size());
            box->reject();
        });
        check.start();
        show();
        EXPECT_GT(checked, 0);
    }
}

// The window's own buttons keep the skin: its colour, at their places.
TEST_F(DialogFitTest, TheWindowsButtonsKeepTheSkin) {
    test::TestWindow parts;
    MainWindow& window = parts.window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPushButton* search = window.Main().search;
    EXPECT_EQ(search->geometry(), QRect(614, 36, 53, 31));
    window.Main().results->setFocus();  // the focus ring is another colour
    const QImage look = search->grab().toImage();
    const QColor accent = SkinEngine::Palette(kWindowSkin).color(QPalette::Highlight);
    EXPECT_EQ(look.pixelColor(look.width() / 8, look.height() / 2).rgb(), accent.rgb());
}

}  // namespace
}  // namespace tunelark
