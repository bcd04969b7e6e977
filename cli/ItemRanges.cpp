/*
 * Turns the ITEMS text into numbered ranges, then into 0-based result indices. ParseItemRanges
 * checks only the text and the bound `most`, so ITEMS can be refused before any search is made.
 * PickItems then checks the ranges against the number of results the search gave.
 */
#include "cli/ItemRanges.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "text/AsciiText.h"

namespace tunelark::cli {
namespace {

std::optional<int32_t> ItemNumber(std::string_view text, int32_t most) {
    const auto number = DecimalNumber(text, 1, most);
    // A non-numeric piece or a number outside 1..most gives nullopt, which the caller reports as
    // not a result number.
    if (!number) return std::nullopt;
    return static_cast<int32_t>(*number);
}

}  // namespace

OrFailure<ItemRanges> ParseItemRanges(const std::string& items, int32_t most) {
    ItemRanges parsed;
    if (items == "all") {
        parsed.all = true;
        return parsed;
    }
    if (items.empty()) return Failure::Failed("no results named: give a number, a range or all");
    std::string_view rest = items;
    // Each pass takes the piece before the next comma: "1-5,8" gives "1-5" (first 1, last 5), then
    // "8", where the missing dash makes last equal first. A trailing or doubled comma leaves an
    // empty piece, which fails.
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        if (piece.empty()) return Failure::Failed("an empty item in \"" + items + "\"");
        const size_t dash = piece.find('-');
        const auto first = ItemNumber(piece.substr(0, dash), most);
        const auto last =
            dash == std::string_view::npos ? first : ItemNumber(piece.substr(dash + 1), most);
        const std::string quoted = "\"" + std::string(piece) + "\"";
        if (!first || !last) {
            return Failure::Failed(quoted + " is not a result number from 1 to " +
                                   std::to_string(most) + " or a range of them (like 1-5)");
        }
        // For example "5-2" is refused with the hint "write 2-5".
        if (*last < *first)
            return Failure::Failed(quoted + " runs backwards; write " + std::to_string(*last) +
                                   "-" + std::to_string(*first));
        parsed.ranges.push_back({*first, *last});
        if (comma == std::string_view::npos) return parsed;
        rest.remove_prefix(comma + 1);
    }
}

OrFailure<std::vector<size_t>> PickItems(const ItemRanges& items, size_t found) {
    std::vector<size_t> picked;
    if (items.all) {
        for (size_t index = 0; index < found; ++index) picked.push_back(index);
        return picked;
    }
    for (const ItemRanges::Range& range : items.ranges) {
        // Any range end past `found` fails the whole pick and names the first missing result: with
        // 6 found, 3-9 names result 7 and 8-9 names result 8.
        if (static_cast<size_t>(range.last) > found) {
            return Failure::Failed("result " +
                                   std::to_string(std::max<size_t>(range.first, found + 1)) +
                                   " not found; the search gave " + std::to_string(found));
        }
        for (int32_t number = range.first; number <= range.last; ++number)
            picked.push_back(static_cast<size_t>(number) - 1);
    }
    // Not the ranges forms: clang with this standard library cannot build ranges::unique.
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    return picked;
}

}  // namespace tunelark::cli
