#pragma once

#include <string_view>

#include "text/Text.h"

namespace tunelark {

// Spaces are the ASCII space and the GBK full-width space (0xA1 0xA1), each a whole
// character: the 0xA1 that ends one character and the 0xA1 that starts the next are no space.

[[nodiscard]] Text RemoveSpaces(const Text& text);
[[nodiscard]] Text TrimSpaces(std::string_view text);

}  // namespace tunelark
