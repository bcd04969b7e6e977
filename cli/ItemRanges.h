#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Failure.h"

namespace tunelark::cli {

// Which results of a search a command takes, as the user numbered them (from 1): "3", "1-5,8",
// "all".
struct ItemRanges {
    struct Range {
        int32_t first = 1;
        int32_t last = 1;
    };
    bool all = false;
    std::vector<Range> ranges;
};

// The ranges ITEMS names, or what is wrong with it (empty, a range that runs backwards, 0, a
// number past `most`, anything but digits, "-" and ","), in words for the user.
[[nodiscard]] OrFailure<ItemRanges> ParseItemRanges(const std::string& items, int32_t most);

// The results the ranges take of `found`, as 0-based indices in the list's order, each once; or
// which one is not there, in words for the user.
[[nodiscard]] OrFailure<std::vector<size_t>> PickItems(const ItemRanges& items, size_t found);

}  // namespace tunelark::cli
