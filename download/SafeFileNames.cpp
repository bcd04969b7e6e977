/*
 * Cleans and inspects names held as Text, stepping through them with NextNameCharacter so that the
 * second byte of a GBK pair is never read as "/", "\\", "?" or ".". Names are cut by the bytes
 * they would take on the host.
 */
#include "download/SafeFileNames.h"

#include <cstddef>
#include <string_view>

#include "text/GbkCharacters.h"

namespace tunelark {
namespace {

constexpr size_t kMaxHostNameBytes = 240;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Bytes the character takes in UTF-8: a GBK pair is a BMP character, at most three.
size_t HostBytes(const Text& text, size_t at) {
    return static_cast<unsigned char>(text[at]) >= 0x80 ? 3 : 1;
}

}  // namespace

bool IsForbiddenInFileName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F ||
           std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
}

void UnhideName(Text& name) {
    // Only the leading run of dots changes: "..a.b" becomes "__a.b".
    for (size_t at = 0; at < name.size() && name[at] == '.'; ++at) name[at] = '_';
}

Text FileNameFromAddress(const Text& address) {
    // The query goes first: a "/" inside it ("?next=/a/b") does not start the name.
    size_t end = address.size();
    for (size_t i = 0; i < address.size(); i = NextNameCharacter(address, i)) {
        if (address[i] == '?') {
            end = i;
            break;
        }
    }
    size_t start = 0;
    for (size_t i = 0; i < end; i = NextNameCharacter(address, i)) {
        // For example, "a/b/c.mp3?x=/y" gives "c.mp3".
        if (IsSeparator(address[i])) start = i + 1;
    }
    return address.substr(start, end - start);
}

Text SafeFileName(const Text& name) {
    Text safe;
    size_t hostBytes = 0;
    for (size_t i = 0; i < name.size();) {
        const size_t next = NextNameCharacter(name, i);
        hostBytes += HostBytes(name, i);
        // The loop stops before the character that would pass the limit, so no character is split.
        if (hostBytes > kMaxHostNameBytes) break;
        // Only one-byte characters are tested; the bytes of a pair are copied whole.
        if (next == i + 1 && IsForbiddenInFileName(name[i])) {
            safe += '_';
        } else {
            safe.append(name, i, next - i);
        }
        i = next;
    }
    // An empty name or one of only dots and spaces becomes "download", so "", "." and ".." never
    // come out.
    if (safe.find_first_not_of(". ") == Text::npos) return "download";
    UnhideName(safe);
    return safe;
}

bool HasExtension(const Text& path) {
    bool extension = false;
    for (size_t i = 0; i < path.size(); i = NextNameCharacter(path, i)) {
        // A separator or a space ends the extension seen so far: "a.b c" has none.
        if (IsSeparator(path[i]) || path[i] == ' ') extension = false;
        if (path[i] == '.') extension = true;
    }
    return extension;
}

bool EndsWithSeparator(const Text& path) {
    bool separator = false;
    for (size_t i = 0; i < path.size(); i = NextNameCharacter(path, i))
        separator = IsSeparator(path[i]);
    return separator;
}

}  // namespace tunelark
