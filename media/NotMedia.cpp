/*
 * Decides whether a reply meant to be media is instead a web page, XML, JSON or other text, and
 * words that finding. NotMediaReply checks the declared content type first. SniffBytes then sorts
 * up to kSniffBytes leading bytes: binary-looking bytes end the check, and otherwise HTML markers,
 * a leading '<' and a JSON opening are tried in that order. NotMediaWords builds the sentence from
 * the kind, the cleaned type and SizeWords.
 */
#include "media/NotMedia.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tunelark {
namespace {

// Folds ASCII letters only; bytes from 0x80 up pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lower);
    return lowered;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string_view SkipSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    return text;
}

// Text has no zero byte and hardly any other control byte; media has plenty of both within its
// first kilobyte. Bytes from 0x80 up pass: a page may be in GBK as well as UTF-8.
bool LooksLikeText(std::string_view bytes) {
    size_t controls = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) return false;
        if (byte < 0x20 && !IsSpace(c) && byte != 0x1B) ++controls;
    }
    // At most one counted control byte per 64: a full 1024-byte window passes with 16 and fails
    // with 17.
    return controls * 64 <= bytes.size();
}

bool HasHtmlMarker(const std::string& lowered) {
    constexpr std::array kMarkers = {"<!doctype html", "<html",  "<head", "<body",  "<script",
                                     "<meta",          "<title", "<div",  "<iframe"};
    // A marker anywhere in the window counts, not only at its start.
    return std::any_of(kMarkers.begin(), kMarkers.end(), [&lowered](const char* marker) {
        return lowered.find(marker) != std::string::npos;
    });
}

bool StartsJson(std::string_view text) {
    if (text.empty() || (text.front() != '{' && text.front() != '[')) return false;
    const std::string_view rest = SkipSpace(text.substr(1));
    if (rest.empty()) return true;
    // The next byte must be able to begin or close a JSON value: "[1,2]" and "{ }" pass, "[x"
    // fails.
    const char next = rest.front();
    return next == '"' || next == '{' || next == '[' || next == '}' || next == ']' || next == '-' ||
           (next >= '0' && next <= '9') || next == 't' || next == 'f' || next == 'n';
}

// The media type without its parameters, lower case, only the characters a type may hold.
std::string BareType(std::string_view contentType) {
    std::string type;
    // Cuts at the first ';' and drops characters not allowed in a type, such as blanks:
    // "Text/HTML; charset=gbk" gives "text/html".
    for (const char c : contentType.substr(0, contentType.find(';'))) {
        const char lower = Lower(c);
        const bool allowed = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') ||
                             std::string_view("!#$&^_.+-/").find(lower) != std::string_view::npos;
        if (allowed && type.size() < 64) type += lower;
    }
    return type;
}

bool IsTextualType(const std::string& type) {
    const auto endsWith = [&type](std::string_view tail) {
        return type.size() >= tail.size() &&
               type.compare(type.size() - tail.size(), tail.size(), tail.data(), tail.size()) == 0;
    };
    // "application/ld+json" counts through its suffix; "application/octet-stream" does not.
    return type.rfind("text/", 0) == 0 || type == "application/json" || type == "application/xml" ||
           type == "application/javascript" || type == "application/x-javascript" ||
           endsWith("+json") || endsWith("+xml");
}

}  // namespace

ByteKind SniffBytes(std::string_view firstBytes) {
    if (firstBytes.empty()) return ByteKind::Empty;
    std::string_view window = firstBytes.substr(0, static_cast<size_t>(kSniffBytes));
    if (!LooksLikeText(window)) return ByteKind::Other;
    // A UTF-8 byte order mark is dropped, so a document behind it still starts with '<' or '{' for
    // the checks below.
    if (window.substr(0, 3) == "\xEF\xBB\xBF") window.remove_prefix(3);
    const std::string_view text = SkipSpace(window);
    const std::string lowered = Lowered(text);
    // HTML is tried before the bare '<' test, so a page is never reported as XML.
    if (HasHtmlMarker(lowered)) return ByteKind::WebPage;
    if (!text.empty() && text.front() == '<') return ByteKind::Xml;
    if (StartsJson(text)) return ByteKind::Json;
    return ByteKind::Text;
}

std::string SizeWords(int64_t bytes) {
    constexpr std::array kUnits = {"B", "KiB", "MiB", "GiB", "TiB"};
    auto value = static_cast<double>(std::max<int64_t>(bytes, 0));
    size_t unit = 0;
    // Stops below 1024 or at TiB: 2150 gives "2.1 KiB", 1023 stays "1023 B", and a negative size
    // gives "0 B".
    while (value >= 1024.0 && unit + 1 < kUnits.size()) {
        value /= 1024.0;
        ++unit;
    }
    char text[48];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string_view RoleWords(MediaRole role) {
    return role == MediaRole::Mv ? "an MV" : "a song";
}

std::string NotMediaWords(ByteKind kind, std::string_view contentType, int64_t size,
                          MediaRole role) {
    const std::string type = BareType(contentType);
    std::string words = "the server sent ";
    switch (kind) {
        case ByteKind::Empty:
            words.append("an empty reply");
            break;
        case ByteKind::WebPage:
            words.append("a web page");
            break;
        case ByteKind::Xml:
            words.append("an XML document");
            break;
        case ByteKind::Json:
            words.append("JSON");
            break;
        case ByteKind::Text:
            words.append("text");
            break;
        case ByteKind::Other:
            words.append(SizeWords(size)).append(" of data no player can read");
            break;
    }
    // Only the text kinds get a size in parentheses, since Other names it already: WebPage,
    // "text/html; charset=gbk", 2150 bytes and a song give "the server sent a web page (text/html,
    // 2.1 KiB), not a song".
    const bool sized = kind != ByteKind::Empty && kind != ByteKind::Other;
    if (sized || !type.empty()) {
        words.append(" (").append(type);
        if (sized) words.append(type.empty() ? "" : ", ").append(SizeWords(size));
        words.append(")");
    }
    return words.append(", not ").append(RoleWords(role));
}

std::optional<std::string> NotMediaReply(std::string_view contentType, std::string_view firstBytes,
                                         int64_t size, MediaRole role) {
    // Only a textual declared type with text-like bytes yields words; Empty or Other bytes give
    // nothing.
    if (!IsTextualType(BareType(contentType))) return std::nullopt;
    const ByteKind kind = SniffBytes(firstBytes);
    if (kind == ByteKind::Empty || kind == ByteKind::Other) return std::nullopt;
    // A negative size means unknown and is replaced by the length of the bytes at hand.
    const int64_t known = size >= 0 ? size : static_cast<int64_t>(firstBytes.size());
    return NotMediaWords(kind, contentType, known, role);
}

}  // namespace tunelark
