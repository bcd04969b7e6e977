#pragma once

#include <cstddef>
#include <string_view>

#include "text/Text.h"

namespace tunelark {

// Stepping over GBK text by character, in the two meanings the system needs, and ASCII case.
//
// Searches: any byte of 0x80 or above leads a two-byte character (a lead byte at the very end
// stands alone), so a match never starts on a second byte.
[[nodiscard]] bool LeadsSearchCharacter(char byte);
// The offset of the character after the one at offset `at`.
[[nodiscard]] std::size_t NextCharacter(std::string_view text, std::size_t at);

// Host file names: two bytes are one character only where the code page reads them so (lead
// 0x81-0xFE, trail 0x40-0xFE but 0x7F); any other byte is a character of its own, so that a
// stray lead byte cannot hide the byte after it (a "/", say) from a name check.
[[nodiscard]] bool IsGbkPair(std::string_view text, std::size_t at);
// The offset of the file-name character after the one at offset `at`.
[[nodiscard]] std::size_t NextNameCharacter(std::string_view text, std::size_t at);

// ASCII letters only: the bytes of two-byte characters never fold.
[[nodiscard]] char FoldAscii(char byte);
// The text with the ASCII letters of its one-byte characters in lower case.
[[nodiscard]] Text FoldAsciiLetters(std::string_view text);
// Equal but for the case of ASCII letters (header names, schemes, markers).
[[nodiscard]] bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tunelark
