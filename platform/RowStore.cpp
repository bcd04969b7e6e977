/*
 * Keeps a report list's cells in a vector of rows behind one mutex, together with the user's
 * selection and a change hook. Each writer changes the rows under the lock, releases it and then
 * calls Notify. Notify copies the hook under the lock and runs it unlocked, so a hook that reads
 * the store back does not deadlock on the non-recursive mutex. Row ids are worked out from
 * firstId_ and the row's index rather than stored.
 */
#include "platform/RowStore.h"

#include <algorithm>

namespace tunelark {

// At least one column, so Append can always write column 0.
RowStore::RowStore(int32_t columnCount) : columnCount_(columnCount > 0 ? columnCount : 1) {}

void RowStore::Clear() {
    {
        std::lock_guard lock(mutex_);
        // Moves firstId_ past every id handed out, plus one: with ids 1 to 3, the next rows start
        // at 5, so an old id never matches a new row.
        firstId_ += rows_.size() + 1;
        rows_.clear();
        selected_.clear();
    }
    Notify(Change::Rows, -1);
}

int32_t RowStore::Append(const Text& first) {
    int32_t index = 0;
    {
        std::lock_guard lock(mutex_);
        rows_.emplace_back(static_cast<size_t>(columnCount_));
        rows_.back()[0] = first;
        index = static_cast<int32_t>(rows_.size() - 1);
    }
    Notify(Change::Rows, index);
    return index;
}

void RowStore::SetCell(int32_t row, int32_t column, const Text& value) {
    {
        std::lock_guard lock(mutex_);
        if (row < 0 || row >= static_cast<int32_t>(rows_.size())) return;
        if (column < 0 || column >= columnCount_) return;
        rows_[static_cast<size_t>(row)][static_cast<size_t>(column)] = value;
    }
    Notify(Change::Cells, row);
}

uint64_t RowStore::RowId(int32_t row) const {
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= static_cast<int32_t>(rows_.size())) return 0;
    return firstId_ + static_cast<uint64_t>(row);
}

void RowStore::SetCellOfRow(uint64_t rowId, int32_t column, const Text& value) {
    int32_t row = -1;
    {
        std::lock_guard lock(mutex_);
        // An id from before a Clear is below firstId_ and is dropped; 0 never matches, because
        // firstId_ starts at 1.
        if (rowId < firstId_ || rowId - firstId_ >= rows_.size()) return;
        if (column < 0 || column >= columnCount_) return;
        row = static_cast<int32_t>(rowId - firstId_);
        rows_[static_cast<size_t>(row)][static_cast<size_t>(column)] = value;
    }
    Notify(Change::Cells, row);
}

Text RowStore::Cell(int32_t row, int32_t column) const {
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= static_cast<int32_t>(rows_.size())) return {};
    if (column < 0 || column >= columnCount_) return {};
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

int32_t RowStore::SelectedRow() const {
    std::lock_guard lock(mutex_);
    return selected_.empty() ? -1 : selected_.front();
}

std::vector<int32_t> RowStore::SelectedRows() const {
    std::lock_guard lock(mutex_);
    return selected_;
}

int32_t RowStore::RowCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(rows_.size());
}

void RowStore::SetSelectedRow(int32_t row) {
    SetSelectedRows({row});
}

void RowStore::SetSelectedRows(std::vector<int32_t> rows) {
    std::lock_guard lock(mutex_);
    const auto count = static_cast<int32_t>(rows_.size());
    // With 5 rows, {4, -1, 2, 4} becomes {2, 4}: rows out of range are removed, then sorting and
    // removing duplicates puts the rest in the list's order. No change is notified.
    std::erase_if(rows, [count](int32_t row) { return row < 0 || row >= count; });
    // Not the ranges forms: clang with this standard library cannot build ranges::unique.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    selected_ = std::move(rows);
}

void RowStore::SetChangeHook(ChangeHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void RowStore::Notify(Change change, int32_t row) const {
    ChangeHook hook;
    {
        std::lock_guard lock(mutex_);
        hook = hook_;
    }
    if (hook) hook(change, row);
}

}  // namespace tunelark
