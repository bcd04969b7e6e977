#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "app/MainWindow.h"
#include "app/SettingsDialog.h"
#include "tests/app/TestWindow.h"

namespace tunelark {
namespace {

bool Interactive(const QWidget* widget) {
    // A list's header is read as part of its list.
    if (qobject_cast<const QHeaderView*>(widget)) return false;
    // A spin box's or drop-down's own text field is read as part of it.
    const QWidget* parent = widget->parentWidget();
    if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent)) {
        return false;
    }
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           widget->focusPolicy() != Qt::NoFocus;
}

// What a screen reader says a control is called.
QString SpokenName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Every control of `window` that takes input, on every page, shown or not (a drop-down's own
// pop-up list belongs to its drop-down), with what it is called; none may be nameless.
std::vector<std::pair<QWidget*, QString>> Controls(QWidget& window) {
    std::vector<std::pair<QWidget*, QString>> found;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || !Interactive(widget)) continue;
        found.emplace_back(widget, SpokenName(widget));
    }
    return found;
}

TEST(AccessibilityTest, EveryControlOfTheWindowAndTheSettingsHasAName) {
    test::TestWindow parts;
    MainWindow& window = parts.window;
    SettingsDialog settings;
    for (QWidget* root : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&settings)}) {
        const auto controls = Controls(*root);
        EXPECT_GT(controls.size(), 10u);
        for (const auto& [control, name] : controls) {
            EXPECT_FALSE(name.trimmed().isEmpty())
                << control->metaObject()->className() << " " << control->objectName().toStdString();
        }
    }
    // The keyword box is called by its label, not by what it holds.
    EXPECT_EQ(SpokenName(window.Main().keyword), "歌曲/MV");
    EXPECT_EQ(SpokenName(window.Main().folder), "下载目录");
    // Names are additions: what the window shows stays.
    EXPECT_EQ(window.Main().keyword->text(), "凉凉");
    EXPECT_EQ(window.Main().search->text(), "搜索");
}

}  // namespace
}  // namespace tunelark
