/*
 * Tests WindowCommands, which connects the main window's buttons, menus and mode switch to a UI
 * and a catalogue. RecordingUi and RecordingCatalog keep the messages, opened addresses, chooser
 * calls and catalogue calls that the assertions read. The fixture builds the stores, download
 * queue and window in member order, points the drive root at a temporary folder and reloads
 * settings. Each test acts on widgets through Main() and then checks only what reached the two
 * recorders.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/WindowCommands.h"
#include "platform/ServiceConfig.h"
#include "tests/app/RecordingCatalog.h"
#include "tests/app/RecordingUi.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

class WindowCommandsTest : public testing::Test {
protected:
    WindowCommandsTest() {
        // With the drive root set and settings reloaded, a folder text such as D:\音乐下载地址 resolves
        // under the temporary folder, as the reset and open tests check.
        setenv("TUNELARK_DRIVE_ROOT", drive_.path().toUtf8().constData(), 1);
        (void)ReloadSettings();
    }

    MainPage& Main() { return window_.Main(); }
    void SetMode(int index) { Main().mode->setCurrentIndex(index); }
    // Appends rows keyed "0" to rows-1; the returned row numbers are not needed.
    void Fill(RowStore& store, int rows) {
        for (int i = 0; i < rows; ++i) (void)store.Append(std::to_string(i));
    }
    // The menu that is up, if any, closed again.
    QString OpenMenu() {
        QString name;
        // Returns the object name of a visible menu and hides every visible one it finds, so the
        // next case starts with no menu up.
        for (QMenu* menu : {Main().songMenu, Main().mvMenu, Main().qualityMenu}) {
            if (!menu->isVisible()) continue;
            name = menu->objectName();
            menu->hide();
        }
        return name;
    }

    QTemporaryDir drive_;
    RowStore results_{SongColumn::kCount};
    RowStore qualities_{MvQualityColumn::kCount};
    std::unique_ptr<DownloadStore> list_ = DownloadStore::InMemory();
    DownloadQueue downloads_{*list_, 3};
    MainWindow window_{results_, qualities_, downloads_};
    test::RecordingUi ui_;
    test::RecordingCatalog catalog_;
    WindowCommands commands_{window_, ui_, catalog_};
};

TEST_F(WindowCommandsTest, TheModeSwitchShowsOneOfTheTwoGroupBoxes) {
    struct Case {
        int mode;
        bool songPlayer;
        bool qualities;
    };
    // -1 (nothing selected) leaves the boxes as the mode before left them.
    for (const Case c : {Case{1, false, true}, Case{-1, false, true}, Case{0, true, false},
                         Case{-1, true, false}, Case{1, false, true}}) {
        // songPlayer shows in mode 0 and qualityBox in mode 1; isVisibleTo judges against the
        // window, which is not shown in this test.
        SetMode(c.mode);
        EXPECT_EQ(Main().songPlayer->isVisibleTo(&window_), c.songPlayer) << c.mode;
        EXPECT_EQ(Main().qualityBox->isVisibleTo(&window_), c.qualities) << c.mode;
    }
}

TEST_F(WindowCommandsTest, SearchEmptiesOnlyTheResultListAndDispatchesByMode) {
    struct Case {
        int mode;
        std::vector<std::string> calls;
    };
    Main().keyword->setText("凉凉");
    // Mode -1 still empties the results but calls nothing in the catalogue.
    for (const Case& c : {Case{0, {"SearchMusic"}}, Case{1, {"SearchMv"}}, Case{-1, {}}}) {
        catalog_.calls.clear();
        Fill(results_, 3);
        Fill(qualities_, 2);
        const int qualityRows = qualities_.RowCount();
        SetMode(c.mode);
        Main().search->click();
        EXPECT_EQ(results_.RowCount(), 0) << c.mode;
        // The quality list keeps its rows, so a search clears only the results.
        EXPECT_EQ(qualities_.RowCount(), qualityRows) << c.mode;
        EXPECT_EQ(catalog_.Names(), c.calls) << c.mode;
    }
    SetMode(0);
    Main().search->click();
    // The catalogue receives the keyword and the folder converted to GBK; the folder is the
    // default text set at start.
    EXPECT_EQ(catalog_.calls.back().inputs.keyword, Utf8ToGbk("凉凉"));
    EXPECT_EQ(catalog_.calls.back().inputs.folder, Utf8ToGbk("D:\\音乐下载地址"));
}

TEST_F(WindowCommandsTest, DownloadsNeedAFolderTextButSpacesAreOne) {
    for (QAction* item : {Main().downloadSong, Main().downloadMv}) {
        ui_.messages.clear();
        catalog_.calls.clear();
        Main().folder->setText("");
        item->trigger();
        // An empty folder text is refused with one error message and no catalogue call.
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(ui_.messages[0].title, "错误提示");
        EXPECT_EQ(ui_.messages[0].text, "请先设置下载目录！");
        EXPECT_TRUE(catalog_.calls.empty());

        // A single space passes as it is, without trimming, and adds no message.
        Main().folder->setText(" ");
        item->trigger();
        EXPECT_EQ(ui_.messages.size(), 1u);
        ASSERT_EQ(catalog_.calls.size(), 1u);
        EXPECT_EQ(catalog_.calls[0].inputs.folder, " ");
    }
    // calls was cleared for each item, so the one call left belongs to the MV download.
    EXPECT_EQ(catalog_.calls[0].command, "DownloadMv");
}

TEST_F(WindowCommandsTest, ResetAsksForAFolderAndACancelKeepsTheOldOne) {
    // The chooser answers in order: a cancel, a new folder, then another cancel. A cancel leaves
    // the text as it was.
    ui_.folderAnswers = {std::nullopt, QString("/srv/music"), std::nullopt};
    Main().reset->click();
    EXPECT_EQ(Main().folder->text(), "D:\\音乐下载地址");
    Main().reset->click();
    EXPECT_EQ(Main().folder->text(), "/srv/music");
    Main().reset->click();
    EXPECT_EQ(Main().folder->text(), "/srv/music");
    ASSERT_EQ(ui_.chooserTitles.size(), 3u);
    for (const QString& title : ui_.chooserTitles) EXPECT_EQ(title, "下载目录");
    // The chooser opens where the folder text points.
    EXPECT_EQ(ui_.chooserStarts[0], QDir(drive_.path()).filePath("音乐下载地址"));
    // After the second answer, the chooser starts at the chosen folder itself.
    EXPECT_EQ(ui_.chooserStarts[2], "/srv/music");
}

TEST_F(WindowCommandsTest, OpenShowsTheFolderInTheFileBrowser) {
    Main().open->click();
    ASSERT_EQ(ui_.opened.size(), 1u);
    EXPECT_EQ(ui_.opened[0], QUrl::fromLocalFile(QDir(drive_.path()).filePath("音乐下载地址")));
    Main().folder->setText("");
    Main().open->click();
    // An empty folder text opens nothing.
    EXPECT_EQ(ui_.opened.size(), 1u);
}

TEST_F(WindowCommandsTest, RightClicksShowTheMenuOfTheMode) {
    struct Case {
        int mode;
        QTreeView* list;
        QString menu;
    };
    // The results show the song menu in mode 0, the MV menu in mode 1 and nothing in mode -1. The
    // quality list shows its own menu in both mode 0 and mode -1.
    const Case cases[] = {
        {0, Main().results, "菜单"},     {1, Main().results, "MV菜单"},    {-1, Main().results, ""},
        {0, Main().qualities, "MV下载"}, {-1, Main().qualities, "MV下载"},
    };
    window_.show();
    for (const Case& c : cases) {
        SetMode(c.mode);
        // Also on the empty part of the list: the menu does not need a row.
        emit c.list->customContextMenuRequested(QPoint(5, 60));
        EXPECT_EQ(OpenMenu(), c.menu) << c.mode;
    }
    window_.hide();
}

TEST_F(WindowCommandsTest, MenuItemsAndButtonsReachTheCatalogue) {
    // A non-empty folder lets both download items through, so no message is shown.
    Main().folder->setText("x");
    Main().listenOnline->trigger();
    Main().downloadSong->trigger();
    Main().resolveMv->trigger();
    Main().downloadMv->trigger();
    Main().previewMv->trigger();
    Main().copyAddress->trigger();
    window_.Mv().fullScreen->click();
    EXPECT_EQ(catalog_.Names(),
              (std::vector<std::string>{"ListenToSelected", "DownloadSong", "ResolveSelectedMv",
                                        "DownloadMv", "PreviewMv", "CopyMvAddress", "FullScreen"}));
    EXPECT_TRUE(ui_.messages.empty());
}

// One row selected keeps the one-row commands; several make "立即下载" a batch, and the MV menu
// offers "下载MV到本地" for them; "全部下载" takes the whole list. Each needs a folder first.
TEST_F(WindowCommandsTest, SeveralRowsAndWholeListsGoToTheCatalogueAsBatches) {
    Fill(results_, 5);
    // Flush happens before selecting, so that the view's model has the appended rows to index.
    Main().results->Model().Flush();
    window_.show();
    // Selects the given rows as clicks would; a later call replaces the earlier selection.
    const auto select = [&](std::initializer_list<int> rows) {
        Main().results->clearSelection();
        for (const int row : rows) {
            Main().results->selectionModel()->select(
                Main().results->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    };
    // Opens the MV menu over the results, reports whether the batch item is visible, then closes
    // the menu.
    const auto mvItemShown = [&] {
        SetMode(1);
        emit Main().results->customContextMenuRequested(QPoint(5, 30));
        const bool shown = Main().downloadMvRows->menuAction()->isVisible();
        (void)OpenMenu();
        return shown;
    };
    // Triggers the item of a quality submenu whose label matches the given text.
    const auto quality = [](QMenu* menu, const char* label) {
        for (QAction* action : menu->actions()) {
            if (action->text() == QString::fromUtf8(label)) action->trigger();
        }
    };

    select({3});
    EXPECT_EQ(results_.SelectedRows(), std::vector<int32_t>{3});
    EXPECT_FALSE(mvItemShown());
    Main().folder->clear();
    Main().downloadSong->trigger();  // no folder: only the message
    Main().folder->setText("x");
    Main().downloadSong->trigger();
    select({4, 1, 2});
    // Selected rows come back sorted, so {4, 1, 2} gives {1, 2, 4}, and SelectedRow gives the
    // lowest, 1.
    EXPECT_EQ(results_.SelectedRows(), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(results_.SelectedRow(), 1);
    EXPECT_TRUE(mvItemShown());
    // With several rows selected, this same item becomes a batch over the selected rows.
    Main().downloadSong->trigger();
    quality(Main().downloadMvRows, "720p");
    Main().downloadAllSongs->trigger();
    quality(Main().downloadAllMvs, "540p");
    window_.hide();
    EXPECT_EQ(catalog_.Names(),
              (std::vector<std::string>{"DownloadSong", "DownloadRows music selected",
                                        "DownloadRows mv selected 720p", "DownloadRows music all",
                                        "DownloadRows mv all 540p"}));
    // The one message comes from the download tried without a folder.
    EXPECT_EQ(ui_.messages.size(), 1u);
}

TEST_F(WindowCommandsTest, TheAboutPageThanksAndEveryLinkOpensAWebPage) {
    // A right press on the picture shows nothing; only the left press that follows shows the
    // thanks.
    QTest::mousePress(window_.About().picture, Qt::RightButton);
    EXPECT_TRUE(ui_.messages.empty());
    QTest::mousePress(window_.About().picture, Qt::LeftButton);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(ui_.messages[0].title, "感谢支持");
    EXPECT_EQ(ui_.messages[0].text,
              "如果觉得软件好用，麻烦帮我分享给好友吧，Tunelark（包括付费音乐）免费下载吆！");

    window_.Mv().homePage->click();
    emit window_.About().communityLink->LeftPressed();
    emit window_.About().forumLink->LeftPressed();
    emit window_.About().feedbackLink->LeftPressed();
    // The MV page's home button and the three About links each open one https address, and none of
    // them calls the catalogue.
    ASSERT_EQ(ui_.opened.size(), 4u);
    for (const QUrl& url : ui_.opened) {
        EXPECT_TRUE(url.isValid()) << url.toString().toStdString();
        EXPECT_EQ(url.scheme(), "https");
    }
    EXPECT_TRUE(catalog_.calls.empty());
}

}  // namespace
}  // namespace tunelark
