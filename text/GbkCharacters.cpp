/*
 * Steps over GBK bytes by character in two ways. For search stepping, any byte of 0x80 or above
 * leads a pair. For name stepping, only pairs the code page accepts count as one character. Case
 * folding walks by search characters, so a pair's second byte never folds.
 */
#include "text/GbkCharacters.h"

namespace tunelark {

bool LeadsSearchCharacter(char byte) {
    return static_cast<unsigned char>(byte) >= 0x80;
}

std::size_t NextCharacter(std::string_view text, std::size_t at) {
    // A lead byte with nothing after it is its own character. For "\xB0" + "A", offset 0 steps to
    // 2, so the "A" belongs to the pair.
    if (at + 1 < text.size() && LeadsSearchCharacter(text[at])) return at + 2;
    return at + 1;
}

bool IsGbkPair(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) return false;
    const auto lead = static_cast<unsigned char>(text[at]);
    const auto trail = static_cast<unsigned char>(text[at + 1]);
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

std::size_t NextNameCharacter(std::string_view text, std::size_t at) {
    return at + (IsGbkPair(text, at) ? 2 : 1);
}

char FoldAscii(char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

Text FoldAsciiLetters(std::string_view text) {
    Text folded(text);
    // Trail bytes are stepped over, so in 0xC1 0x41 the 0x41 keeps its case.
    for (std::size_t at = 0; at < folded.size(); at = NextCharacter(folded, at)) {
        folded[at] = FoldAscii(folded[at]);
    }
    return folded;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // A lead byte folds to itself, so where one text has a two-byte character the other must
    // have the same two bytes.
    for (std::size_t at = 0; at < a.size(); at = NextCharacter(a, at)) {
        if (FoldAscii(a[at]) != FoldAscii(b[at])) return false;
        // The loop skips trail bytes, so they are compared here, unfolded. "\xB0A" differs from
        // "\xB0a".
        if (LeadsSearchCharacter(a[at]) && at + 1 < a.size() && a[at + 1] != b[at + 1]) {
            return false;
        }
    }
    return true;
}

}  // namespace tunelark
