/*
 * Decides which bytes of a file of the given size answer an HTTP Range header. A single range in
 * bytes becomes a part clamped to the file, or is found unsatisfiable. Anything else, from another
 * unit to several ranges, gets the whole file.
 */
#include "standin/ByteRange.h"

#include <algorithm>
#include <optional>

#include "text/AsciiText.h"

namespace tunelark::standin {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

RangeAnswer Whole(int64_t size) {
    return {RangeAnswer::Kind::kWhole, 0, size - 1};
}

RangeAnswer Unsatisfiable() {
    return {RangeAnswer::Kind::kUnsatisfiable, 0, -1};
}

}  // namespace

RangeAnswer ResolveRange(std::string_view header, int64_t size) {
    header = Trim(header);
    constexpr std::string_view kUnit = "bytes=";
    if (!header.starts_with(kUnit)) return Whole(size);
    const std::string_view spec = Trim(header.substr(kUnit.size()));
    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) {
        return Whole(size);
    }
    const std::string_view from = Trim(spec.substr(0, dash));
    const std::string_view to = Trim(spec.substr(dash + 1));
    if (from.empty()) {  // the last N bytes
        const auto count = DecimalNumber(to);
        if (!count) return Whole(size);
        if (*count == 0 || size == 0) return Unsatisfiable();
        // A suffix longer than the file takes all of it: with size 1000, "-300" gives 700..999 and
        // "-5000" gives 0..999.
        return {RangeAnswer::Kind::kPart, size - std::min(*count, size), size - 1};
    }
    const auto first = DecimalNumber(from);
    const auto last = to.empty() ? std::optional<int64_t>(size - 1) : DecimalNumber(to);
    if (!first || !last) return Whole(size);
    if (*first >= size) return Unsatisfiable();
    if (*last < *first) return Whole(size);
    // An open or overlong end stops at the last byte: with size 1000, "900-" and "900-2000" both
    // give 900..999. A start at or past the end is unsatisfiable, and an end before the start
    // gives the whole file.
    return {RangeAnswer::Kind::kPart, *first, std::min(*last, size - 1)};
}

}  // namespace tunelark::standin
