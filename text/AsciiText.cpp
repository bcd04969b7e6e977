/*
 * ASCII-only text helpers: trimming blanks, lowering letters byte by byte through FoldAscii, and
 * parsing a whole text as a bounded decimal number.
 */
#include "text/AsciiText.h"

#include <charconv>

#include "text/GbkCharacters.h"

namespace tunelark {

std::string TrimAsciiBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) return {};
    // For example, "  ab \n" gives begin 2 and last 3, so the substring has length 2.
    return std::string(text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1));
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = FoldAscii(c);
    return lower;
}

std::optional<int64_t> DecimalNumber(std::string_view text, int64_t lowest, int64_t highest) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars rejects a leading '+' or blank; the check stop != end rejects trailing bytes such
    // as the x in "12x".
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

}  // namespace tunelark
