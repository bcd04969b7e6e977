/*
 * Builds search rows and copies list rows for commands. A row is taken by reading its identity,
 * then each cell, then its identity again, so a list refilled in between yields no row. Multi-row
 * takes drop rows that fail this check and keep the order they were asked in.
 */
#include "catalog/Rows.h"

#include <algorithm>
#include <string>

namespace tunelark {

FoundRow MakeFoundRow(int32_t number, Text artist, Text title, Text pageLink) {
    // Four cells, up to the page link; the address and status columns are absent rather than
    // empty, and readers treat them as empty.
    FoundRow row(SongColumn::kPageLink + 1);
    row[SongColumn::kNumber] = std::to_string(number);
    row[SongColumn::kArtist] = std::move(artist);
    row[SongColumn::kTitle] = std::move(title);
    row[SongColumn::kPageLink] = std::move(pageLink);
    return row;
}

const Text& TakenRow::Cell(int32_t column) const {
    // A static empty text lets every out-of-range column, negative ones included, be answered by
    // reference.
    static const Text empty;
    if (column < 0 || static_cast<size_t>(column) >= cells.size()) return empty;
    return cells[static_cast<size_t>(column)];
}

TakenRow TakeRow(const RowList& list, int32_t row, int32_t columnCount) {
    TakenRow taken;
    taken.id = list.RowId(row);
    // No row at that index (id 0) gives an empty row without reading any cell.
    if (taken.id == 0) return taken;
    taken.cells.reserve(static_cast<size_t>(columnCount));
    for (int32_t column = 0; column < columnCount; ++column) {
        taken.cells.push_back(list.Cell(row, column));
    }
    // A list refilled while the cells were read would mix two rows: take none then.
    if (list.RowId(row) != taken.id) return {};
    return taken;
}

TakenRow TakeSelectedRow(const RowList& list, int32_t columnCount) {
    return TakeRow(list, list.SelectedRow(), columnCount);
}

namespace {

std::vector<TakenRow> TakeRows(const RowList& list, const std::vector<int32_t>& rows,
                               int32_t columnCount) {
    std::vector<TakenRow> taken;
    taken.reserve(rows.size());
    for (const int32_t row : rows) {
        // A row a new search removed meanwhile is left out.
        if (TakenRow one = TakeRow(list, row, columnCount); one.id != 0) {
            taken.push_back(std::move(one));
        }
    }
    return taken;
}

}  // namespace

std::vector<TakenRow> TakeSelectedRows(const RowList& list, int32_t columnCount) {
    return TakeRows(list, list.SelectedRows(), columnCount);
}

std::vector<TakenRow> TakeAllRows(const RowList& list, int32_t columnCount) {
    // A negative row count is clamped to zero, which gives no rows.
    std::vector<int32_t> rows(static_cast<size_t>(std::max(0, list.RowCount())));
    for (size_t row = 0; row < rows.size(); ++row) rows[row] = static_cast<int32_t>(row);
    return TakeRows(list, rows, columnCount);
}

}  // namespace tunelark
