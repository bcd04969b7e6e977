#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "text/Text.h"

namespace tunelark {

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

}  // namespace tunelark
