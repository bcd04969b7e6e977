/*
 * Drives the main window from the keyboard alone and checks where focus, selection, menus and
 * pages end up. The fixture shows and activates the window in its constructor, so each test starts
 * with keys going to whichever widget has the focus. Press always sends to
 * QApplication::focusWidget() at that moment, never to a named widget, so every step depends on
 * the focus the previous press left behind. Fill appends rows to a RowStore and then waits until
 * the list's model reports that count. TakeMenu reads whatever popup is open, notes where it
 * stands and hides it, so the next press starts with no menu up.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include "app/DownloadCommands.h"
#include "app/WindowCommands.h"
#include "tests/app/DownloadPageWait.h"
#include "tests/app/RecordingCatalog.h"
#include "tests/app/RecordingUi.h"
#include "tests/app/TestWindow.h"
#include "tests/transfers/ListWrites.h"

namespace tunelark {
namespace {

// The main job from the keyboard alone: the window shown and active, keys sent to whatever
// has the focus, as a user's would be.
class KeyboardTest : public testing::Test {
protected:
    // Activation is waited for because key clicks go to the focus widget. A failure is only
    // recorded, so the fixture is still built and the destructor still hides the window.
    KeyboardTest() {
        parts_.window.show();
        QApplication::setActiveWindow(&parts_.window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&parts_.window));
    }
    ~KeyboardTest() override { parts_.window.hide(); }

    MainPage& Main() { return parts_.window.Main(); }
    static void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The target is looked up at each call. If one press moves the focus, the next press goes
        // to the new widget.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    // Rows in a store, and in its list once the list has taken them.
    static void Fill(RowStore& store, const QTreeView& list, int rows) {
        // Row texts are "0", "1", "2" and so on.
        for (int i = 0; i < rows; ++i) (void)store.Append(std::to_string(i));
        // The list may lag behind its store, so this waits for the exact count. A model already
        // holding other rows would never match.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list.model()->rowCount() == rows; }));
    }
    void FillResults(int rows) { Fill(parts_.results, *Main().results, rows); }
    // The menu that is up and where, closed again.
    static std::pair<QMenu*, QPoint> TakeMenu() {
        // Only a QMenu counts. Any other popup, or none, gives a null menu and a default point.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return {nullptr, {}};
        // The position is read before the menu is hidden, so it can be compared with RowPlace.
        const QPoint place = menu->pos();
        menu->hide();
        return {menu, place};
    }
    static QPoint RowPlace(const QTreeView& list, int row) {
        // This is the bottom-left corner of the row's first-column cell, mapped from viewport to
        // screen coordinates. It is where a menu opened from the keyboard is expected to appear.
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        return list.viewport()->mapToGlobal(rect.bottomLeft());
    }

    QTemporaryDir drive_;
    test::TestWindow parts_;
    test::RecordingUi ui_;
    test::RecordingCatalog catalog_;
    // Declared last because members are built in declaration order, so the window, ui and
    // catalogue it takes already exist.
    WindowCommands commands_{parts_.window, ui_, catalog_};
};

TEST_F(KeyboardTest, TypeAKeywordEnterSearchesAndDownGoesIntoTheResults) {
    // The window starts in the keyword box with its text chosen: typing replaces it.
    ASSERT_EQ(QApplication::focusWidget(), Main().keyword);
    // Return then reaches the same box through Press. It must hand on exactly one SearchMusic
    // carrying the typed text.
    QTest::keyClicks(Main().keyword, "abc");
    Press(Qt::Key_Return);
    ASSERT_EQ(catalog_.Names(), std::vector<std::string>{"SearchMusic"});
    EXPECT_EQ(catalog_.calls[0].inputs.keyword, "abc");

    // Rows are added after the search so that Down has somewhere to go. The first Down moves focus
    // from the box into the list and selects row 0, and the second moves to row 1.
    FillResults(3);
    Press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), Main().results);
    EXPECT_EQ(parts_.results.SelectedRow(), 0);
    Press(Qt::Key_Down);
    EXPECT_EQ(parts_.results.SelectedRow(), 1);
}

TEST_F(KeyboardTest, MenuKeyAndShiftF10OpenTheListsMenusAtTheCurrentRow) {
    FillResults(4);
    Fill(parts_.qualities, *Main().qualities, 2);
    Main().qualityBox->show();
    struct Case {
        int mode;
        QTreeView* list;
        QMenu* menu;
    };
    // In mode 0 the results list brings up songMenu, and in mode 1 it brings up mvMenu. The
    // qualities list is tried only in mode 1.
    const Case cases[] = {{0, Main().results, Main().songMenu},
                          {1, Main().results, Main().mvMenu},
                          {1, Main().qualities, Main().qualityMenu}};
    // Each case is tried with both keys, six presses in all.
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Menu, Qt::NoModifier},
                                                          {Qt::Key_F10, Qt::ShiftModifier}};
    for (const Case& c : cases) {
        for (const auto& [key, modifiers] : keys) {
            // Mode, focus and selection are reset each round, because the previous round's menu
            // selected row 1.
            Main().mode->setCurrentIndex(c.mode);
            c.list->setFocus();
            c.list->clearSelection();
            // The current row moved without selecting it: the menu selects it, as a click would.
            c.list->selectionModel()->setCurrentIndex(c.list->model()->index(1, 0),
                                                      QItemSelectionModel::NoUpdate);
            Press(key, modifiers);
            const auto [menu, place] = TakeMenu();
            EXPECT_EQ(menu, c.menu) << c.mode << " " << key;
            // The menu must open at row 1's place, worked out as in RowPlace.
            EXPECT_EQ(place, RowPlace(*c.list, 1)) << c.mode << " " << key;
            EXPECT_TRUE(c.list->selectionModel()->isRowSelected(1, {})) << c.mode << " " << key;
        }
    }
    // The selection made through the menu reaches the results store as row 1.
    EXPECT_EQ(parts_.results.SelectedRow(), 1);
}

TEST_F(KeyboardTest, ControlTabAndPageKeysStepThroughThePagesFromAnyControl) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int page;  // from the first page
    };
    // Forward keys go one page on from the first page, to the MV page. Backward keys wrap round to
    // the downloads page.
    const Case cases[] = {
        {Qt::Key_Tab, Qt::ControlModifier, MainWindow::kMvPage},
        {Qt::Key_PageDown, Qt::ControlModifier, MainWindow::kMvPage},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, MainWindow::kDownloadsPage},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, MainWindow::kDownloadsPage},
        {Qt::Key_PageUp, Qt::ControlModifier, MainWindow::kDownloadsPage},
    };
    FillResults(2);
    // The same keys are tried with the focus in the keyword box and in the results list, starting
    // from the main page each time.
    for (QWidget* from :
         {static_cast<QWidget*>(Main().keyword), static_cast<QWidget*>(Main().results)}) {
        for (const Case& c : cases) {
            parts_.window.Tabs().SetCurrentPage(MainWindow::kMainPage);
            from->setFocus();
            Press(c.key, c.modifiers);
            EXPECT_EQ(parts_.window.Tabs().CurrentPage(), c.page)
                << from->objectName().toStdString() << " " << c.key;
        }
    }
    // Round the pages and back to the first; the keys go on to the page shown.
    parts_.window.Tabs().SetCurrentPage(MainWindow::kMainPage);
    // Each Ctrl+Tab moves to the next page and focuses that page's first control. The fourth press
    // wraps back to the main page and its results list.
    const QWidget* firsts[] = {parts_.window.Mv().fullScreen, parts_.window.About().communityLink,
                               parts_.window.Downloads().list, Main().results};
    for (const QWidget* first : firsts) {
        Press(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), first) << first->objectName().toStdString();
    }
    EXPECT_EQ(parts_.window.Tabs().CurrentPage(), MainWindow::kMainPage);
}

TEST_F(KeyboardTest, TabGoesThroughTheMainPageInReadingOrder) {
    parts_.window.Tabs().Headers().setFocus();
    QStringList order;
    // Nine presses go once round the page and one step past, so the last name repeats the first
    // and shows the wrap back from the tab headers.
    for (int i = 0; i < 9; ++i) {
        Press(Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    // The list on the left, then the controls on the right from the top; around to the pages.
    EXPECT_EQ(order, QStringList({"超级列表框1", "编辑框1", "组合框1", "按钮1", "编辑框2", "按钮2",
                                  "按钮3", "", "超级列表框1"}));
    EXPECT_EQ(QApplication::focusWidget(), Main().results);
}

// 下载管理 from the keyboard: its menu on the current row, and Delete, which asks first.
TEST_F(KeyboardTest, DownloadsMenuKeyAndDeleteThatAsks) {
    FolderOpener folders(ui_);
    DownloadsPage& page = parts_.window.Downloads();
    DownloadCommands downloadCommands(page, ui_, folders);
    std::vector<int64_t> ids;
    // Two downloads are added and each is set to Paused. The ids are kept in order, a.mp3 then
    // b.mp3.
    for (const char* name : {"a.mp3", "b.mp3"}) {
        DownloadEntry entry;
        entry.target = drive_.path().toStdString() + "/" + name;
        entry.id = test::Listed(parts_.list->Add(entry, {})).id;
        entry.state = DownloadState::Paused;
        ASSERT_TRUE(test::Written(parts_.list->Update(entry)));
        ids.push_back(entry.id);
    }
    page.model->Refresh();
    // The refreshed model is waited on before any key is sent.
    ASSERT_TRUE(test::Settled(*page.model));
    parts_.window.Tabs().SetCurrentPage(MainWindow::kDownloadsPage);
    page.list->setFocus();
    // End then Home makes the first row current by key rather than by code.
    Press(Qt::Key_End);
    Press(Qt::Key_Home);
    ASSERT_EQ(page.list->currentIndex().row(), 0);  // b.mp3, the newest

    Press(Qt::Key_Menu);
    const auto [menu, place] = TakeMenu();
    EXPECT_EQ(menu, page.menu);
    EXPECT_EQ(place, RowPlace(*page.list, 0));
    EXPECT_TRUE(page.resume->isEnabled());

    // With the answer refused, Delete asks once, names the current row's file and removes nothing.
    ui_.confirmAnswer = false;
    Press(Qt::Key_Delete);
    ASSERT_EQ(ui_.questions.size(), 1u);
    EXPECT_EQ(ui_.questions[0].title, "从列表中移除");
    EXPECT_TRUE(ui_.questions[0].text.contains("b.mp3"));
    ASSERT_TRUE(test::Settled(*page.model));
    EXPECT_TRUE(parts_.list->Find(ids[1]).has_value());

    // Once the answer is accepted, the second Delete asks again and removes only ids[1], leaving a
    // single row.
    ui_.confirmAnswer = true;
    Press(Qt::Key_Delete);
    ASSERT_TRUE(test::Settled(*page.model));
    EXPECT_EQ(ui_.questions.size(), 2u);
    EXPECT_FALSE(parts_.list->Find(ids[1]).has_value());
    EXPECT_TRUE(parts_.list->Find(ids[0]).has_value());
    EXPECT_EQ(page.model->rowCount(), 1);
}

}  // namespace
}  // namespace tunelark
