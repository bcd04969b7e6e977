#pragma once

#include <string>
#include <string_view>

namespace tunelark {

// The text without leading and trailing ASCII blanks (space, tab, CR, LF).
[[nodiscard]] std::string TrimAsciiBlanks(std::string_view text);

// The text with A-Z folded to a-z, byte by byte; every other byte kept (for UTF-8 and ASCII
// texts; GBK texts fold with FoldAsciiLetters).
[[nodiscard]] std::string AsciiLower(std::string_view text);

}  // namespace tunelark
