#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tunelark {

// The text without leading and trailing ASCII blanks (space, tab, CR, LF).
[[nodiscard]] std::string TrimAsciiBlanks(std::string_view text);

// The text with A-Z folded to a-z, byte by byte; every other byte kept (for UTF-8 and ASCII
// texts; GBK texts fold with FoldAsciiLetters).
[[nodiscard]] std::string AsciiLower(std::string_view text);

// The whole text as a decimal number from `lowest` to `highest`; nullopt for anything else: an
// empty text, a sign of plus, blanks, other bytes around the digits, or a value out of range.
[[nodiscard]] std::optional<int64_t> DecimalNumber(
    std::string_view text, int64_t lowest = 0,
    int64_t highest = std::numeric_limits<int64_t>::max());

}  // namespace tunelark
