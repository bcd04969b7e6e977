#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "app/DownloadListModel.h"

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
        entry.id = store->Add(entry, {}).id;
        entry.state = item.state;
        entry.reason = item.reason;
        entry.done = item.done;
        entry.total = item.total;
        ASSERT_TRUE(store->Update(entry));
    }
    DownloadQueue queue(*store, 1);
    DownloadListModel model(queue);
    ASSERT_EQ(model.rowCount(), 4);
    const auto cell = [&model](int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    };
    const QStringList expected[] = {
        {"half.mp3", "3.0 kB", "50%", "", "已暂停"},
        {"failed.mp3", "", "", "", "下载失败：the server answered HTTP 404"},
        {"gone.mp3", "4 bytes", "100%", "", "文件已不存在"},
        {"kept.mp3", "4 bytes", "100%", "", "下载完成"},
    };
    for (int row = 0; row < 4; ++row) {
        QStringList shown;
        for (int column = 0; column < DownloadListModel::kColumnCount; ++column) {
            shown << cell(row, column);
        }
        EXPECT_EQ(shown, expected[row]) << row;
    }
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "文件名");
    EXPECT_EQ(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "状态");

    // Removed from the list: the model follows at its next refresh.
    ASSERT_TRUE(queue.Remove(model.EntryAt(0)->id));
    model.Refresh();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(0, DownloadListModel::kName), "failed.mp3");
}

}  // namespace
}  // namespace tunelark
