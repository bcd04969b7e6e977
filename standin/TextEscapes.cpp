/*
 * Escapes text one byte at a time for three targets: percent-encoding, JSON strings and HTML. Each
 * target supplies a per-byte escape function to one shared loop, and that loop keeps any byte
 * whose escape comes back empty. Multi-byte UTF-8 sequences are handled as separate bytes, so
 * percent escaping turns each non-ASCII byte into its own %XX while JSON and HTML pass them
 * through unchanged. A separate filter reduces a requested callback name to a limited set of
 * characters.
 */
#include "standin/TextEscapes.h"

#include <cctype>

namespace tunelark::standin {
namespace {

std::string Hex(unsigned char byte) {
    constexpr char kHex[] = "0123456789ABCDEF";
    // High nibble first, then low nibble, in upper-case digits: 0xE9 gives "E9" and 0x0A gives
    // "0A".
    return {kHex[byte >> 4], kHex[byte & 0x0F]};
}

// Each byte of the text replaced by its escape, or kept where the escape is empty.
std::string EscapeEach(std::string_view utf8, std::string (*escape)(unsigned char byte)) {
    std::string out;
    for (char c : utf8) {
        const std::string escaped = escape(static_cast<unsigned char>(c));
        if (escaped.empty()) {
            out += c;
        } else {
            out += escaped;
        }
    }
    return out;
}

std::string PercentOf(unsigned char byte) {
    const bool plain =
        byte >= 0x20 && byte < 0x7F && byte != '%' && byte != '\'' && byte != '"' && byte != '\\';
    // Printable ASCII stays as it is, except the percent sign, both quotes and backslash. A space
    // (0x20) is kept, a tab becomes "%09" and a UTF-8 byte such as 0xC3 becomes "%C3".
    return plain ? std::string() : std::string("%").append(Hex(byte));
}

std::string JsonOf(unsigned char byte) {
    if (byte == '"' || byte == '\\') return {'\\', static_cast<char>(byte)};
    return byte < 0x20 ? std::string("\\u00").append(Hex(byte)) : std::string();
}

std::string HtmlOf(unsigned char byte) {
    switch (byte) {
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '&':
            return "&amp;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        default:
            return {};
    }
}

}  // namespace

std::string PercentEscape(std::string_view utf8) {
    return EscapeEach(utf8, PercentOf);
}

std::string JsonEscape(std::string_view utf8) {
    return EscapeEach(utf8, JsonOf);
}

std::string HtmlEscape(std::string_view utf8) {
    return EscapeEach(utf8, HtmlOf);
}

std::string CallbackName(std::string_view requested, std::string_view fallback) {
    std::string name;
    for (char c : requested) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.') {
            name += c;
        }
    }
    // Only letters, digits, '_', '$' and '.' survive, so "cb(1);" becomes "cb1". When nothing
    // survives, the fallback is returned as given, without this filtering.
    return name.empty() ? std::string(fallback) : name;
}

}  // namespace tunelark::standin
