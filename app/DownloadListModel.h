#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <unordered_map>
#include <vector>

#include "transfers/DownloadQueue.h"

namespace tunelark {

// The download list as the page "下载管理" shows it, newest first: 文件名, 大小, 进度, 速度, 状态.
// It holds a copy of the list's entries, reloaded when an entry comes, goes or changes state
// (here or in another program on the same list), and between reloads takes the running ones'
// figures from the queue; a timer asks twice a second. A view draws only the rows it shows,
// so a list of thousands costs no more than a screenful.
class DownloadListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kName, kSize, kProgress, kSpeed, kState, kColumnCount };

    explicit DownloadListModel(DownloadQueue& queue, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    // The entry shown in `row`, or the one listed as `id`; nullptr for none.
    [[nodiscard]] const DownloadEntry* EntryAt(int row) const;
    [[nodiscard]] const DownloadEntry* EntryById(int64_t id) const;
    [[nodiscard]] DownloadQueue& Queue() const { return queue_; }
    // Brings the rows up to date now (the timer does it on its own).
    void Refresh();

private:
    struct Row {
        DownloadEntry entry;
        double bytesPerSecond = 0;
    };
    void Reload();
    void DropGoneRows(const std::vector<DownloadEntry>& entries);
    void InsertNewRows(const std::vector<DownloadEntry>& entries);
    void TakeLiveFigures();
    [[nodiscard]] QString StateCell(const Row& row) const;

    DownloadQueue& queue_;
    std::vector<Row> rows_;
    std::unordered_map<int64_t, int> rowOf_;  // entry id -> row
    uint64_t seenRevision_ = 0;
    int64_t seenVersion_ = -1;
    QTimer timer_;
};

}  // namespace tunelark
