#pragma once

#include <string>
#include <string_view>

namespace tunelark {

// The text without leading and trailing ASCII blanks (space, tab, CR, LF).
[[nodiscard]] std::string TrimAsciiBlanks(std::string_view text);

// The text with A-Z folded to a-z; every other byte kept.
[[nodiscard]] std::string AsciiLower(std::string_view text);

}  // namespace tunelark
