#pragma once

#include <optional>

#include "text/PatternMatcher.h"
#include "text/Text.h"

namespace tunelark {

// A search's reply text: empty when the request failed (no hits to show), nothing when the
// body was cut short (larger than a request keeps, or broken off), since part of a reply
// would read as a shorter list.
[[nodiscard]] std::optional<Text> FetchSearchReply(const Text& address);

// Whether a matcher searched its whole subject and found no more than kMaxFoundRows matches.
[[nodiscard]] bool ReadWhole(const PatternMatcher& matcher);

}  // namespace tunelark
