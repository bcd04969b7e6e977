/*
 * Cuts the text into characters with CharacterAt and tests each whole, so both functions agree on
 * where a full-width space lies.
 */
#include "text/GbkSpaces.h"

#include <string_view>

#include "text/GbkSearch.h"

namespace tunelark {
namespace {

constexpr std::string_view kFullWidthSpace = "\xA1\xA1";

// The character is one byte, or two where NextCharacter pairs them.
std::string_view CharacterAt(std::string_view text, std::size_t at) {
    return text.substr(at, NextCharacter(text, at) - at);
}

bool IsSpace(std::string_view character) {
    return character == " " || character == kFullWidthSpace;
}

}  // namespace

Text RemoveSpaces(const Text& text) {
    Text result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view character = CharacterAt(text, at);
        if (!IsSpace(character)) result.append(character);
        at += character.size();
    }
    return result;
}

Text TrimSpaces(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0;  // after the last character that is no space
    bool seenNonSpace = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view character = CharacterAt(text, at);
        at += character.size();
        if (IsSpace(character)) {
            // For " a\xA1\xA1", begin stops at 1 and end at 2, giving "a".
            if (!seenNonSpace) begin = at;
            continue;
        }
        seenNonSpace = true;
        end = at;
    }
    // A text of spaces only, or an empty one, gives "".
    return seenNonSpace ? Text(text.substr(begin, end - begin)) : Text();
}

}  // namespace tunelark
