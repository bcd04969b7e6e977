#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/DownloadListFeed.h"
#include "transfers/DownloadQueue.h"

namespace tunelark {

// The download list as the page "下载管理" shows it, newest first: 文件名, 大小, 进度, 速度, 格式
// (what the check measured of a saved song or MV, and what it is not that it claimed), 状态;
// 速度 holds a running download's time left too.
// It holds a copy of the list's entries, which a feed (DownloadListFeed) reads on a thread of its
// own and posts back when an entry comes, goes or changes state (here or in another program on
// the same list); between those it takes the running ones' figures from the queue, whose lock no
// list call ever holds, twice a second. The menu's commands run on the feed's thread too, so the
// GUI thread never waits for the list, its lock or a file. A view draws only the rows it shows,
// so a list of thousands costs no more than a screenful.
class DownloadListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kName, kSize, kProgress, kSpeed, kFormat, kState, kColumnCount };
    // The progress column's percentage as a number (0..100), for its bar; none while the
    // length is unknown.
    static constexpr int kPercentRole = Qt::UserRole + 1;

    explicit DownloadListModel(DownloadQueue& queue, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    // The entry shown in `row`, or the one listed as `id`; nullptr for none.
    [[nodiscard]] const DownloadEntry* EntryAt(int row) const;
    [[nodiscard]] const DownloadEntry* EntryById(int64_t id) const;
    // Asks for the list to be read again now (the feed reads on its own when it changes).
    void Refresh();
    // Runs a command of the queue off the GUI thread, after those asked before; the rows follow
    // once it has run.
    void Command(DownloadListFeed::Command command);
    // Whether every read and command asked so far has come back into the rows.
    [[nodiscard]] bool Settled() const { return answered_ >= asked_; }
    // Where the entries' drive-letter files are, as the last read found the settings.
    [[nodiscard]] const PathMap& Paths() const { return paths_; }

signals:
    // A write of the list failed (a full disk): what to say, once.
    void listProblem(const QString& problem);

private:
    struct Row {
        DownloadEntry entry;
        double bytesPerSecond = 0;
    };
    void Apply(ListSnapshot snapshot);
    void TakeEntries(std::vector<DownloadEntry> entries);
    void MarkMissing(std::unordered_set<int64_t> missing);
    void DropGoneRows(const std::vector<DownloadEntry>& entries);
    void InsertNewRows(const std::vector<DownloadEntry>& entries);
    void TakeLiveFigures();
    [[nodiscard]] QString StateCell(const Row& row) const;

    DownloadQueue& queue_;
    std::vector<Row> rows_;
    std::unordered_map<int64_t, int> rowOf_;  // entry id -> row
    std::unordered_set<int64_t> missing_;     // finished entries whose file is not there
    PathMap paths_;
    uint64_t asked_ = 1;  // the feed's first read
    uint64_t answered_ = 0;
    QTimer timer_;
    DownloadListFeed feed_;  // last: its thread posts into everything above
};

}  // namespace tunelark
