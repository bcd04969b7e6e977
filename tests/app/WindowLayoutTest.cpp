/*
 * Checks that MainWindow builds its widgets as the tables say. Each control is found by object
 * name, then its Qt class, geometry relative to its parent, visible text, pointer shape and font
 * are compared with its kControls row. Further tests check the window title and position, the tab
 * control's four pages and click handling after a full-screen round trip, the mode combo box's
 * starting state, the list columns, tips for cut-off cells, the context menus and the about page's
 * pictures. Each test gets a fresh fixture: two RowStores and an in-memory DownloadStore behind a
 * DownloadQueue, all passed to the MainWindow, which is declared last so it is built after them.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "player/FullScreenKeeper.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

// One control as the window's tables give it; place relative to its parent control.
struct ControlRow {
    // Object name looked up with findChild; it also labels failures through SCOPED_TRACE.
    const char* name;
    const char* kind;  // Qt class it must be
    // Compared with geometry(), so it is relative to the parent widget: 编辑框2's (34, 27) is inside
    // 分组框2, not the window.
    QRect place;
    // Compared with TextOf, which gives an empty string for classes that show no text, such as
    // QTreeView, so those rows use "".
    const char* text;  // "" when none
    bool hand;         // shows the hand pointer
};

// Rows are independent lookups by name, so their order does not affect the test.
const ControlRow kControls[] = {
    {"超级列表框1", "QTreeView", {0, 21, 424, 251}, "", false},
    {"透明标签1", "QLabel", {429, 43, 51, 16}, "歌曲/MV", false},
    {"编辑框1", "QLineEdit", {488, 38, 56, 28}, "凉凉", false},
    {"组合框1", "QComboBox", {557, 38, 48, 25}, "音乐", true},
    {"按钮1", "QPushButton", {614, 36, 53, 31}, "搜索", true},
    {"分组框1", "QGroupBox", {426, 21, 254, 59}, "", false},
    {"分组框2", "QGroupBox", {425, 80, 255, 72}, "下载配置", false},
    {"透明标签2", "QLabel", {3, 29, 28, 24}, "目录", false},
    {"编辑框2", "QLineEdit", {34, 27, 117, 29}, "D:\\音乐下载地址", false},
    {"按钮2", "QPushButton", {161, 25, 40, 32}, "重设", true},
    {"按钮3", "QPushButton", {207, 25, 40, 32}, "打开", true},
    {"分组框3", "QGroupBox", {424, 152, 255, 120}, "", false},
    {"分组框8", "QGroupBox", {424, 150, 255, 120}, "MV下载", false},
    {"超级列表框2", "QTreeView", {3, 17, 248, 98}, "", false},
    {"分组框7", "QGroupBox", {2, 23, 488, 248}, "", false},
    {"按钮4", "QPushButton", {544, 32, 80, 40}, "全屏播放", true},
    {"透明标签4", "QLabel", {525, 80, 128, 24}, "双击播放器可全屏播放", false},
    {"透明标签3", "QLabel", {495, 100, 183, 32}, "按esc键或双击播放器可退出全屏", false},
    {"按钮6", "QPushButton", {542, 144, 80, 40}, "访问官网", false},
    {"分组框6", "QGroupBox", {400, 24, 280, 232}, "", false},
    {"图片框2", "QLabel", {33, 17, 216, 206}, "", true},
};

// The five classes are unrelated Qt classes, so at most one cast succeeds and the order of the
// checks does not matter. A combo box reports its current item, and a group box reports its title.
QString TextOf(const QWidget* control) {
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (auto* box = qobject_cast<const QComboBox*>(control)) return box->currentText();
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    return {};
}

class WindowLayoutTest : public testing::Test {
protected:
    // findChild searches all descendants, not just direct children, and returns nullptr when no
    // widget has the name; the tests ASSERT on that before using the result.
    QWidget* Control(const char* name) const {
        return window_.findChild<QWidget*>(QString::fromUtf8(name));
    }
    // Gives nullptr both when the name is missing and when the widget is not a QTreeView.
    QTreeView* List(const char* name) const { return qobject_cast<QTreeView*>(Control(name)); }

    // Construction follows declaration order, so the stores and queue exist before window_
    // receives them.
    RowStore results_{SongColumn::kCount};
    RowStore qualities_{MvQualityColumn::kCount};
    std::unique_ptr<DownloadStore> list_ = DownloadStore::InMemory();
    DownloadQueue downloads_{*list_, 3};
    MainWindow window_{results_, qualities_, downloads_};
};

// The window sits at (50, 50), and its inner rect equals the tab control's geometry, so the
// window's inside is 680 by 272.
TEST_F(WindowLayoutTest, TitlePlaceAndPages) {
    EXPECT_TRUE(window_.windowTitle().startsWith("TunelarkV1.0.0"));
    EXPECT_EQ(window_.pos(), QPoint(50, 50));
    const TabControl& tabs = window_.Tabs();
    EXPECT_EQ(tabs.objectName(), "高级选择夹1");
    EXPECT_EQ(tabs.geometry(), QRect(0, 0, 680, 272));
    // The tab control fills the inside of the window.
    EXPECT_EQ(window_.rect(), tabs.geometry());
    EXPECT_EQ(tabs.cursor().shape(), Qt::PointingHandCursor);
    // ASSERT rather than EXPECT, so the tabText calls below never index past a shorter tab bar.
    ASSERT_EQ(tabs.Headers().count(), 4);
    EXPECT_EQ(tabs.Headers().tabText(0), "主面板");
    EXPECT_EQ(tabs.Headers().tabText(1), "MV在线");
    EXPECT_EQ(tabs.Headers().tabText(2), "关于软件");
    EXPECT_EQ(tabs.Headers().tabText(3), "下载管理");
    EXPECT_EQ(tabs.CurrentPage(), 0);
    EXPECT_EQ(tabs.Page(0)->objectName(), "主面板");
}

// One SCOPED_TRACE per row makes each failure name the control it came from.
TEST_F(WindowLayoutTest, EveryControlHasItsKindPlaceTextFontAndPointer) {
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        QWidget* control = Control(row.name);
        ASSERT_NE(control, nullptr);
        // inherits() also accepts subclasses, so a row only needs to name a base class that the
        // control derives from.
        EXPECT_TRUE(control->inherits(row.kind));
        EXPECT_EQ(control->geometry(), row.place);
        EXPECT_EQ(TextOf(control), QString::fromUtf8(row.text));
        // The others keep their own pointer (an edit box its text cursor).
        EXPECT_EQ(control->cursor().shape() == Qt::PointingHandCursor, row.hand);
        // Wrapping the name in std::string compares the contents rather than the two char
        // pointers; 图片框2 is the one control exempt from the font checks.
        if (row.name != std::string("图片框2")) {
            EXPECT_EQ(control->font().family(), "微软雅黑");
            // pixelSize() returns -1 when a font was sized in points, so this also requires the
            // size to be set in pixels.
            EXPECT_EQ(control->font().pixelSize(), 12);
            EXPECT_EQ(control->font().weight(), QFont::Normal);
        }
    }
}

TEST_F(WindowLayoutTest, PageControlsSitWhereTheTablesPutThemOnTheTabControl) {
    // Places on a page are relative to the tab control itself, page headers included.
    const auto onTabs = [this](const char* name) {
        // Maps the control's origin through every parent up to the tab control; for example, 编辑框2
        // gives 分组框2's (425, 80) plus its own (34, 27), which is (459, 107).
        return Control(name)->mapTo(&window_.Tabs(), QPoint(0, 0));
    };
    EXPECT_EQ(onTabs("超级列表框1"), QPoint(0, 21));
    EXPECT_EQ(onTabs("分组框7"), QPoint(2, 23));
    EXPECT_EQ(onTabs("分组框6"), QPoint(400, 24));
    EXPECT_EQ(onTabs("编辑框2"), QPoint(425 + 34, 80 + 27));
    // Only the parent is checked for these two, because their table places are relative to that
    // group box.
    EXPECT_EQ(Control("超级列表框2")->parentWidget()->objectName(), "分组框8");
    EXPECT_EQ(Control("图片框2")->parentWidget()->objectName(), "分组框6");
}

// If any widget left raised by the full-screen round trip still covered the first header, childAt
// would return it and the click would not switch back to page 0.
TEST_F(WindowLayoutTest, PageHeadersTakeClicksAfterThePlayerLeftFullScreen) {
    TabControl& tabs = window_.Tabs();
    // childAt skips widgets that are not visible, so the window must be shown before the hit test.
    window_.show();
    tabs.SetCurrentPage(1);
    {
        // What "全屏播放" and then Esc do to the widgets around the MV player.
        FullScreenKeeper keeper(Control("分组框7"));
        // Leave runs right after Enter, and keeper is destroyed at the end of the block, both
        // before the hit test.
        keeper.Enter();
        keeper.Leave();
    }
    // The click goes to whatever lies uppermost under the first page's header.
    const QPoint header = tabs.Headers().mapTo(&tabs, tabs.Headers().tabRect(0).center());
    QWidget* hit = tabs.childAt(header);
    ASSERT_NE(hit, nullptr);
    // The click position is mapped back into the hit widget's coordinates, because mouseClick
    // takes a point local to the widget it clicks.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&tabs, header));
    EXPECT_EQ(tabs.CurrentPage(), 0);
}

TEST_F(WindowLayoutTest, TheModeListAndTheGroupBoxesStartInMusicMode) {
    auto* mode = qobject_cast<QComboBox*>(Control("组合框1"));
    ASSERT_EQ(mode->count(), 2);
    EXPECT_EQ(mode->itemText(0), "音乐");
    EXPECT_EQ(mode->itemText(1), "MV");
    EXPECT_EQ(mode->currentIndex(), 0);
    // isVisibleTo works on a window that was never shown, since it checks the explicit hidden
    // state of the widget and its ancestors up to the window.
    EXPECT_TRUE(Control("分组框3")->isVisibleTo(&window_));
    EXPECT_FALSE(Control("分组框8")->isVisibleTo(&window_));
}

TEST_F(WindowLayoutTest, ListsHaveTheirColumnsTitlesAndWidths) {
    struct Column {
        const char* title;
        int width;
    };
    const std::vector<std::pair<const char*, std::vector<Column>>> lists = {
        {"超级列表框1",
         {{"id", 35},
          {"歌手", 85},
          {"标题", 200},
          {"解析地址", 0},
          {"解析下载地址", 0},
          {"状态", 80}}},
        {"超级列表框2", {{"清晰度", 56}, {"下载地址", 100}, {"状态", 70}}},
    };
    for (const auto& [name, columns] : lists) {
        SCOPED_TRACE(name);
        QTreeView* list = List(name);
        ASSERT_NE(list, nullptr);
        // Asserting the column count first keeps the loop from reading headers the model does not
        // have.
        ASSERT_EQ(list->model()->columnCount(), static_cast<int>(columns.size()));
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            const Column& column = columns[static_cast<size_t>(i)];
            EXPECT_EQ(list->model()->headerData(i, Qt::Horizontal).toString(), column.title);
            EXPECT_EQ(list->header()->sectionSize(i), column.width) << i;
            // A zero-width column stays out of view: hidden and not resizable.
            EXPECT_EQ(list->header()->isSectionHidden(i), column.width == 0) << i;
        }
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(list->contextMenuPolicy(), Qt::CustomContextMenu);
    }
}

// The widths stay; a text the column cuts shows whole as the cell's tip, one that fits has none.
TEST_F(WindowLayoutTest, CutCellsShowTheirWholeTextAsATip) {
    // store is a reference, so each case clears and fills the fixture's own RowStore that feeds
    // the named list.
    const struct {
        const char* list;
        RowStore& store;
        int column;
        const char* text;
        bool cut;
    } cases[] = {
        {"超级列表框1", results_, 5, "解析成功，播放中", true},
        {"超级列表框1", results_, 5, "下载完成", false},
        {"超级列表框2", qualities_, 2, "下载失败，请重试！", true},
        {"超级列表框2", qualities_, 0, "720p", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Clearing first makes the appended row the only one, at index 0, which is where the
        // lookup below reads it.
        c.store.Clear();
        // The cell is stored through Utf8ToGbk, but the tip is expected back as the original UTF-8
        // text, so this also tests the conversion back into a QString.
        c.store.SetCell(c.store.Append("1"), c.column, Utf8ToGbk(c.text));
        auto* list = qobject_cast<ReportList*>(Control(c.list));
        ASSERT_NE(list, nullptr);
        // Flush pushes the store's change into the list's model, so index(0, column) sees the new
        // cell.
        list->Model().Flush();
        const QModelIndex index = list->model()->index(0, c.column);
        // A cut cell must give its whole text, and a cell that fits must give an empty QString,
        // not the same text.
        EXPECT_EQ(list->CutText(index), c.cut ? QString::fromUtf8(c.text) : QString());
    }
}

// The one-row commands first; then the batch ones ("下载MV到本地" in "MV菜单" shows only while
// several rows are selected).
TEST_F(WindowLayoutTest, TheThreeMenusHaveTheirItemsInOrder) {
    const std::vector<std::pair<const char*, QStringList>> menus = {
        {"菜单", {"在线试听", "立即下载", "全部下载"}},
        {"MV菜单", {"解析下载地址", "下载MV到本地", "全部下载"}},
        {"MV下载", {"下载MV到本地", "在线预览", "复制下载地址"}},
    };
    for (const auto& [name, items] : menus) {
        // Menus are found by object name anywhere under the window, like the controls.
        auto* menu = window_.findChild<QMenu*>(QString::fromUtf8(name));
        ASSERT_NE(menu, nullptr) << name;
        QStringList texts;
        // Every action is collected in order, so an extra item, a separator (whose text is empty)
        // or two swapped items all fail the comparison.
        for (const QAction* action : menu->actions()) texts << action->text();
        EXPECT_EQ(texts, items) << name;
    }
}

TEST_F(WindowLayoutTest, TheAboutPageHasItsPictureAndThreeLinks) {
    for (const char* name : {"图片框2", "图片框10", "图片框5"}) {
        auto* picture = qobject_cast<QLabel*>(Control(name));
        ASSERT_NE(picture, nullptr) << name;
        // A null pixmap means the label has no picture loaded.
        EXPECT_FALSE(picture->pixmap().isNull()) << name;
        EXPECT_TRUE(window_.About().isAncestorOf(picture)) << name;
    }
    auto* label = qobject_cast<QLabel*>(Control("透明标签12"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(window_.About().isAncestorOf(label));
    EXPECT_FALSE(label->text().isEmpty());
}

}  // namespace
}  // namespace tunelark
