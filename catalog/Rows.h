#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/RowList.h"
#include "text/Text.h"

namespace tunelark {

// The two lists' rows: their columns, the rows a search finds, and a row as a command takes it.

// Columns of a result-list row, in the list's order.
namespace SongColumn {
inline constexpr int32_t kNumber = 0;
inline constexpr int32_t kArtist = 1;
inline constexpr int32_t kTitle = 2;
inline constexpr int32_t kPageLink = 3;  // hidden: where the address is resolved from
inline constexpr int32_t kAddress = 4;   // hidden: the resolved media address, once known
inline constexpr int32_t kStatus = 5;
inline constexpr int32_t kCount = 6;
}  // namespace SongColumn

// Columns of a quality-list row (one quality of a resolved MV).
namespace MvQualityColumn {
inline constexpr int32_t kLabel = 0;
inline constexpr int32_t kAddress = 1;
inline constexpr int32_t kStatus = 2;
inline constexpr int32_t kCount = 3;
}  // namespace MvQualityColumn

// The cells a search found for one result row, column 0 first (number, artist, title, page
// link); the later columns start empty.
using FoundRow = std::vector<Text>;

[[nodiscard]] FoundRow MakeFoundRow(int32_t number, Text artist, Text title, Text pageLink);

// What a search reply yields: every row it holds, or nothing at all when the reply is more than
// a search reads whole (too many rows, cut short, or too slow to scan) - never a shortened list
// that looks complete. A reply without hits gives an empty list.
using FoundRows = std::optional<std::vector<FoundRow>>;

// A page of results holds ten; a reply with more than this many is refused.
inline constexpr std::size_t kMaxFoundRows = 100'000;

// A list row as a command took it at its start: its identity and its cells at that moment.
// Later writes go to the row by identity, so they land in that row even when the selection
// moved meanwhile, and are dropped when the list was refilled.
struct TakenRow {
    uint64_t id = 0;  // 0: no row (nothing selected)
    std::vector<Text> cells;

    // The cell as taken; "" for a column beyond the row.
    [[nodiscard]] const Text& Cell(int32_t column) const;
};

[[nodiscard]] TakenRow TakeRow(const RowList& list, int32_t row, int32_t columnCount);
[[nodiscard]] TakenRow TakeSelectedRow(const RowList& list, int32_t columnCount);
// Every selected row, or every row of the list, in the list's order.
[[nodiscard]] std::vector<TakenRow> TakeSelectedRows(const RowList& list, int32_t columnCount);
[[nodiscard]] std::vector<TakenRow> TakeAllRows(const RowList& list, int32_t columnCount);

}  // namespace tunelark
