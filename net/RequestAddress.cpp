/*
 * Splits a GBK http or https address into the scheme, host, port and escaped request target, after
 * turning it into UTF-8. SplitAddress finds the scheme, then hands the authority to
 * SplitAuthority. SplitAuthority checks the host with IsValidHost and the port with ParsePort.
 * EscapeUnsafe escapes the path and query for the request line, and AddressForCurl uses it for
 * whole addresses. Url joins the parts again with the port always written out.
 */
#include "net/RequestAddress.h"

#include <algorithm>

#include "text/AsciiText.h"
#include "text/CodePage.h"
#include "text/GbkCharacters.h"

namespace tunelark {
namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
constexpr int kHighestPort = 65535;

// Every byte from 0x80 up counts as unsafe, so each byte of a UTF-8 character becomes its own %XX.
bool IsUnsafe(unsigned char c) {
    static constexpr std::string_view kUnsafe = "<>\"\\^`{|}";
    return c <= 0x20 || c >= 0x7F || kUnsafe.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsHostCharacter(unsigned char c) {
    const bool alphanumeric =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Bytes of non-ASCII characters: an internationalised name, left to the resolver.
    return alphanumeric || c == '-' || c == '.' || c == '_' || c == '~' || c >= 0x80;
}

// Hex digits and colons, plus dots for an embedded IPv4 part.
bool IsIpv6Character(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
}

template <typename Predicate>
bool AllOf(std::string_view text, Predicate predicate) {
    for (char c : text) {
        if (!predicate(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool IsValidHost(std::string_view host) {
    // Needs at least one character between the brackets. "[]" falls through to the plain check and
    // fails, because '[' is not a host character.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return AllOf(host.substr(1, host.size() - 2), IsIpv6Character);
    }
    return !host.empty() && AllOf(host, IsHostCharacter);
}

// "" means the scheme's default.
std::optional<int> ParsePort(std::string_view text, int defaultPort) {
    if (text.empty()) return defaultPort;
    // DecimalNumber is given the range 1 to 65535. When it yields nothing, the whole address is
    // rejected.
    const std::optional<int64_t> port = DecimalNumber(text, 1, kHighestPort);
    if (!port) return std::nullopt;
    return static_cast<int>(*port);
}

// Host and port out of "[user@]host[:port]".
bool SplitAuthority(std::string_view authority, RequestAddress& target) {
    // Everything up to the last "@" is dropped, so a user part that contains "@" never reaches the
    // host.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // A bracketed host ends just after "]", and any other host ends at the first ":". With
    // neither, find gives npos and the whole authority is the host. For example, "[::1]:8080"
    // gives hostEnd 5, and "example.com:81" gives 11.
    const std::size_t hostEnd =
        authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':');
    if (hostEnd == 0) return false;  // "[" without "]"
    const std::string_view host = authority.substr(0, hostEnd);
    std::string_view portText;
    if (hostEnd < authority.size()) {
        // After "]" only ":" may follow, so "[::1]x" is rejected. "host:" leaves the port text
        // empty, so the default port is used.
        if (authority[hostEnd] != ':') return false;
        portText = authority.substr(hostEnd + 1);
    }
    const auto port = ParsePort(portText, target.secure ? kHttpsPort : kHttpPort);
    if (!IsValidHost(host) || !port) return false;
    target.host = std::string(host);
    target.port = *port;
    return true;
}

}  // namespace

std::string RequestAddress::Url() const {
    return (secure ? "https://" : "http://") + host + ":" + std::to_string(port) + objectName;
}

std::string EscapeUnsafe(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(utf8.size());
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnsafe(byte)) {
            escaped += '%';
            // The high nibble then the low one: byte 0xE4 gives "%E4".
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string AddressForCurl(const Text& address) {
    return EscapeUnsafe(GbkToUtf8(address));
}

std::optional<RequestAddress> SplitAddress(const Text& address) {
    // Non-ASCII characters travel as UTF-8, which is what servers expect in an address.
    const std::string utf8 = GbkToUtf8(address);
    std::string_view rest = utf8;
    const std::size_t schemeEnd = rest.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    RequestAddress target;
    const std::string_view scheme = rest.substr(0, schemeEnd);
    // The scheme is compared ignoring case, so "HTTPS" counts as secure.
    target.secure = EqualIgnoringCase(scheme, "https");
    if (!target.secure && !EqualIgnoringCase(scheme, "http")) return std::nullopt;
    rest.remove_prefix(schemeEnd + 3);

    // The authority runs up to the first "/", "?" or "#", or to the end of the text.
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    if (!SplitAuthority(rest.substr(0, authorityEnd), target)) return std::nullopt;
    rest.remove_prefix(authorityEnd);

    // The fragment is cut off before the path and query are looked at.
    rest = rest.substr(0, rest.find('#'));
    const std::string_view path = rest.substr(0, rest.find('?'));
    // Without a path the query is not sent either: the request asks for "/" alone.
    target.objectName = path.empty() ? "/" : EscapeUnsafe(rest);
    return target;
}

}  // namespace tunelark
