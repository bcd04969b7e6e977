/*
 * Presents a RowStore to Qt views while writes to the store happen on other threads. The store's
 * change hook only records marks under marksMutex_ and posts at most one queued call. On the
 * model's thread, a single-shot timer then turns the marks into one Flush per interval: a reset,
 * inserted rows, or dataChanged signals. shownRows_ is the row count views have been told about,
 * and only the constructor and Flush change it. The hook reaches the model only through link_,
 * which the destructor empties under link_'s mutex before removing the hook.
 */
#include "app/RowTableModel.h"

#include "app/Translation.h"
#include "player/QtText.h"

namespace tunelark {

RowTableModel::RowTableModel(RowStore& store, QStringList titles, QObject* parent)
    : QAbstractTableModel(parent), store_(store), titles_(std::move(titles)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kRepaintIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &RowTableModel::Flush);
    // Taken directly, with no insert signals, because no view can be attached yet.
    shownRows_ = store_.RowCount();
    link_->model = this;
    // The hook keeps its own copy of link_, not this, and reaches the model only through
    // link->model while holding link->mutex.
    store_.SetChangeHook([link = link_](RowStore::Change change, int32_t row) {
        std::lock_guard lock(link->mutex);
        if (link->model) link->model->Changed(change, row);
    });
}

RowTableModel::~RowTableModel() {
    {
        // A hook call already running on a writer thread finishes before this lock is taken. A
        // later call finds null and does nothing.
        std::lock_guard lock(link_->mutex);
        link_->model = nullptr;
    }
    store_.SetChangeHook({});
}

int RowTableModel::rowCount(const QModelIndex& parent) const {
    // Reports shownRows_, not the store's count, so rows the store has added since the last flush
    // stay hidden until their insertion has been announced.
    return parent.isValid() ? 0 : shownRows_;
}

int RowTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : store_.ColumnCount();
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) {
        const QString cell = ToQString(store_.Cell(index.row(), index.column()));
        // The last column is the status the core writes, shown in the window's language.
        return index.column() == titles_.size() - 1 ? ShownStatus(cell) : cell;
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section >= 0 && section < titles_.size() ? titles_[section] : QVariant();
}

// Runs on the writing thread: only marks and, once per interval, posts a single call.
void RowTableModel::Changed(RowStore::Change change, int32_t row) {
    {
        std::lock_guard lock(marksMutex_);
        // A Rows change with a negative row means the store was cleared; earlier cell marks are
        // dropped because the reset repaints everything. A Rows change with a row of 0 or more
        // marks nothing, since Flush finds new rows by comparing counts. The set merges repeated
        // marks for one row.
        if (change == RowStore::Change::Rows && row < 0) {
            cleared_ = true;
            changedRows_.clear();
        } else if (change == RowStore::Change::Cells) {
            changedRows_.insert(row);
        }
    }
    // The flag lets only one queued call be in flight until Flush clears it, so a burst of writes
    // costs a single post.
    if (!flushPosted_.exchange(true)) {
        QMetaObject::invokeMethod(this, &RowTableModel::ScheduleFlush, Qt::QueuedConnection);
    }
}

void RowTableModel::ScheduleFlush() {
    // Not restarted while already running, so a steady stream of changes is still flushed every
    // kRepaintIntervalMs instead of being put off forever.
    if (!timer_.isActive()) timer_.start();
}

void RowTableModel::Flush() {
    timer_.stop();
    // Cleared before the marks are taken, so a change that arrives after the swap posts a new call
    // rather than being lost.
    flushPosted_ = false;
    bool cleared = false;
    std::set<int32_t> rows;
    {
        std::lock_guard lock(marksMutex_);
        std::swap(cleared, cleared_);
        rows.swap(changedRows_);
    }
    // Read once, after the marks are taken. Rows added later fire the hook again and appear at the
    // next flush.
    const int32_t storeRows = store_.RowCount();
    if (cleared) {
        beginResetModel();
        shownRows_ = storeRows;
        endResetModel();
        return;
    }
    ShowRowCount(storeRows);
    RepaintRows(rows);
}

void RowTableModel::ShowRowCount(int32_t storeRows) {
    // For example, with 10 rows shown and 13 in the store, rows 10 to 12 are announced as
    // inserted.
    if (storeRows > shownRows_) {
        beginInsertRows({}, shownRows_, storeRows - 1);
        shownRows_ = storeRows;
        endInsertRows();
    } else if (storeRows < shownRows_) {
        // Rows only go away by clearing; be safe if a clear slipped between two marks.
        beginResetModel();
        shownRows_ = storeRows;
        endResetModel();
    }
}

void RowTableModel::RepaintRows(const std::set<int32_t>& rows) {
    const int lastColumn = store_.ColumnCount() - 1;
    if (rows.empty() || shownRows_ == 0) return;
    // When most rows changed, one signal for the table is cheaper than one per row.
    if (static_cast<int>(rows.size()) * 2 > shownRows_) {
        emit dataChanged(index(0, 0), index(shownRows_ - 1, lastColumn));
        return;
    }
    for (const int32_t row : rows) {
        // Rows at or past shownRows_ were added after the count was read. They are skipped here
        // and shown by a later insert.
        if (row < shownRows_) emit dataChanged(index(row, 0), index(row, lastColumn));
    }
}

}  // namespace tunelark
