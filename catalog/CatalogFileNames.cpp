#include "catalog/CatalogFileNames.h"

#include "download/SafeFileNames.h"
#include "text/CodePage.h"
#include "text/GbkCharacters.h"

namespace tunelark {
namespace {

constexpr const char* kOpenQuote = "\xA1\xB6";   // 《
constexpr const char* kCloseQuote = "\xA1\xB7";  // 》

// A one-byte character a name keeps: printable ASCII that file names allow. A byte from 0x80 on
// its own is half of a broken two-byte character.
bool IsSafeSingleByte(char byte) {
    return static_cast<unsigned char>(byte) < 0x80 && !IsForbiddenInFileName(byte);
}

// Keeps the whole characters that fit in maxBytes.
void KeepWithin(Text& text, size_t maxBytes) {
    size_t end = 0;
    while (end < text.size() && NextNameCharacter(text, end) <= maxBytes) {
        end = NextNameCharacter(text, end);
    }
    text.erase(end);
}

// The text without its last character.
void DropLastCharacter(Text& text) {
    size_t last = 0;
    for (size_t at = 0; at < text.size(); at = NextNameCharacter(text, at)) last = at;
    text.erase(last);
}

size_t HostBytes(const Text& name) {
    return GbkToUtf8(name).size();
}

}  // namespace

Text CleanNamePart(const Text& part) {
    Text clean;
    clean.reserve(part.size());
    for (size_t at = 0; at < part.size();) {
        const size_t next = NextNameCharacter(part, at);
        if (next == at + 2) {
            clean.append(part, at, 2);
        } else {
            clean.push_back(IsSafeSingleByte(part[at]) ? part[at] : '_');
        }
        at = next;
    }
    UnhideName(clean);
    return clean;
}

Text CatalogFileName(const Text& lead, const Text& keyword, const Text& extension) {
    Text first = CleanNamePart(lead);
    Text second = CleanNamePart(keyword);
    // Two bytes of GBK never grow past three of UTF-8, so this bounds the loop below.
    KeepWithin(first, kMaxFileNameBytes);
    KeepWithin(second, kMaxFileNameBytes);
    auto compose = [&] { return first + kOpenQuote + second + kCloseQuote + extension; };
    while (HostBytes(compose()) > kMaxFileNameBytes && !(first.empty() && second.empty())) {
        DropLastCharacter(first.size() >= second.size() ? first : second);
    }
    return compose();
}

Text SongFilePath(const Text& directory, const Text& artist, const Text& keyword) {
    return directory + "\\" + CatalogFileName(artist, keyword, ".MP3");
}

Text MvFilePath(const Text& directory, const Text& label, const Text& keyword) {
    return directory + "\\" + CatalogFileName(label, keyword, ".MP4");
}

}  // namespace tunelark
