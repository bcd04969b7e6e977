#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <fstream>

#include "app/DownloadCommands.h"
#include "app/DownloadListModel.h"
#include "platform/ProcessMark.h"
#include "tests/app/DownloadPageWait.h"
#include "tests/app/RecordingUi.h"
#include "tests/transfers/ListWrites.h"

namespace tunelark {
namespace {

// What the page shows of the list: newest first, the file's name, size, progress, and the
// state in words, a failure with its reason and a finished file that has gone as such.
TEST(DownloadListModelTest, ShowsTheListNewestFirstInWords) {
    QTemporaryDir folder;
    const std::string here = folder.path().toStdString();
    std::ofstream(here + "/kept.mp3") << "song";
    auto store = DownloadStore::InMemory();
    struct Listed {
        const char* file;
        DownloadState state;
        const char* reason;
        int64_t done;
        int64_t total;
    };
    const Listed listed[] = {
        {"kept.mp3", DownloadState::Done, "", 4, 4},
        {"gone.mp3", DownloadState::Done, "", 4, 4},
        {"failed.mp3", DownloadState::Failed, "the server answered HTTP 404", 0, 0},
        {"half.mp3", DownloadState::Paused, "", 1536, 3072},
    };
    for (const Listed& item : listed) {
        DownloadEntry entry;
        entry.target = here + "/" + item.file;
        entry.id = test::Listed(store->Add(entry, {})).id;
        entry.state = item.state;
        entry.reason = item.reason;
        entry.done = item.done;
        entry.total = item.total;
        if (std::string(item.file) == "kept.mp3") {
            entry.format = {"MP3", "MP3", "", 320'000, 44'100, 2, 243.0, 0, 0};
            entry.notes = "可能由低码率转码";
        }
        ASSERT_TRUE(test::Written(store->Update(entry)));
    }
    DownloadQueue queue(*store, 1);
    DownloadListModel model(queue);
    ASSERT_TRUE(test::Settled(model));
    ASSERT_EQ(model.rowCount(), 4);
    const auto cell = [&model](int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    };
    const QStringList expected[] = {
        {"half.mp3", "3.0 kB", "50%", "", "", "已暂停"},
        {"failed.mp3", "", "", "", "", "下载失败：the server answered HTTP 404"},
        {"gone.mp3", "4 bytes", "100%", "", "", "文件已不存在"},
        {"kept.mp3", "4 bytes", "100%", "", "MP3 · 320 kbps · 44.1 kHz · 4:03（可能由低码率转码）",
         "下载完成"},
    };
    for (int row = 0; row < 4; ++row) {
        QStringList shown;
        for (int column = 0; column < DownloadListModel::kColumnCount; ++column) {
            shown << cell(row, column);
        }
        EXPECT_EQ(shown, expected[row]) << row;
    }
    EXPECT_EQ(model.data(model.index(1, DownloadListModel::kState), Qt::ToolTipRole).toString(),
              "下载失败：the server answered HTTP 404");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "文件名");
    EXPECT_EQ(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "格式");
    EXPECT_EQ(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "状态");

    // Removed from the list: the model follows at its next refresh.
    ASSERT_TRUE(queue.Remove(model.EntryAt(0)->id));
    model.Refresh();
    ASSERT_TRUE(test::Settled(model));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(0, DownloadListModel::kName), "failed.mp3");

    // A saved file deleted while the list stays as it is: its row says so before long.
    std::filesystem::remove(here + "/kept.mp3");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return cell(2, DownloadListModel::kState) == "文件已不存在"; }, 10'000));
}

// Another program changes the list while the page's menu is open on a row: the rows move, the
// selection stays on its entry, and the menu's items act on the entry it was opened on.
TEST(DownloadListModelTest, RowsAndTheMenuFollowTheirEntryWhileTheListChanges) {
    QTemporaryDir folder;
    const std::string here = folder.path().toStdString();
    const std::filesystem::path file = here + "/downloads.db";
    auto mine = DownloadStore::Open(file).store;
    auto other = DownloadStore::Open(file).store;
    const auto add = [&](DownloadStore& store, const char* name) {
        DownloadEntry entry;
        entry.target = here + "/" + name;
        entry.id = test::Listed(store.Add(entry, ThisProcess())).id;
        entry.state = DownloadState::Paused;
        EXPECT_TRUE(test::Written(store.Update(entry)));
        return entry.id;
    };
    const int64_t a = add(*mine, "a.mp3");
    const int64_t b = add(*mine, "b.mp3");
    const int64_t c = add(*mine, "c.mp3");

    DownloadQueue queue(*mine, 1);
    DownloadsPage page(queue);
    QAbstractItemModelTester tester(page.model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    test::RecordingUi ui;
    FolderOpener folders(ui);
    DownloadCommands commands(page, ui, folders);
    page.show();
    ASSERT_TRUE(test::Settled(*page.model));
    const auto nameAt = [&](int row) {
        return page.model->data(page.model->index(row, DownloadListModel::kName), Qt::DisplayRole)
            .toString();
    };
    ASSERT_EQ(nameAt(1), "b.mp3");
    emit page.list->customContextMenuRequested(
        page.list->visualRect(page.model->index(1, 0)).center());
    page.menu->hide();

    // Two new downloads above it, the one below it gone.
    add(*other, "d.mp3");
    add(*other, "e.mp3");
    ASSERT_TRUE(test::Written(other->Remove(a)));
    page.model->Refresh();
    ASSERT_TRUE(test::Settled(*page.model));
    ASSERT_EQ(page.model->rowCount(), 4);
    EXPECT_EQ(nameAt(0), "e.mp3");
    EXPECT_EQ(nameAt(3), "b.mp3");
    const QModelIndexList selected = page.list->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 3);

    page.remove->trigger();
    ASSERT_TRUE(test::Settled(*page.model));
    EXPECT_FALSE(mine->Find(b).has_value());
    EXPECT_TRUE(mine->Find(c).has_value());
    ASSERT_EQ(page.model->rowCount(), 3);
    EXPECT_EQ(nameAt(2), "c.mp3");

    // Its entry gone before an item is chosen: the item does nothing.
    emit page.list->customContextMenuRequested(
        page.list->visualRect(page.model->index(2, 0)).center());
    page.menu->hide();
    ASSERT_TRUE(test::Written(other->Remove(c)));
    page.model->Refresh();
    ASSERT_TRUE(test::Settled(*page.model));
    page.remove->trigger();
    ASSERT_TRUE(test::Settled(*page.model));
    EXPECT_EQ(page.model->rowCount(), 2);
}

}  // namespace
}  // namespace tunelark
