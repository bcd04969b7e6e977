/*
 * Turns a setting's raw text into the form the program stores, or into a reason for refusing it.
 * CheckSetting picks one checker per SettingKind. Each checker returns nullopt for an unusable
 * value and a normalised string otherwise, and CheckSetting turns nullopt into a Failure carrying
 * that kind's reason. SecondsInMillis and ShownSeconds convert in both directions between seconds
 * with up to three decimals and milliseconds, so every seconds value comes out in one spelling.
 */
#include "platform/ServiceConfig.h"
#include "text/AsciiText.h"

namespace tunelark {
namespace {

// Bytes below 0x20 and DEL count as control characters; bytes from 0x80 up pass, so UTF-8 text is
// accepted.
bool HasControlCharacter(const std::string& value) {
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// "scheme://host:port" with scheme http, https or socks5h, a host without blanks, "@" or "/",
// and a port from 1 to 65535; the scheme lower-cased.
std::optional<std::string> ProxyAddress(const std::string& value) {
    const auto schemeEnd = value.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    const std::string scheme = AsciiLower(value.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https" && scheme != "socks5h") return std::nullopt;
    std::string rest = value.substr(schemeEnd + 3);
    if (rest.ends_with('/')) rest.pop_back();
    // The last colon splits off the port, so a host holding colons keeps them; a colon right after
    // "://" means an empty host and is refused.
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    const std::string host = rest.substr(0, colon);
    for (unsigned char c : host) {
        if (c <= 0x20 || c == 0x7F || c == '@' || c == '/' || c == '?' || c == '#') {
            return std::nullopt;
        }
    }
    const std::optional<int64_t> port = DecimalNumber(rest.substr(colon + 1), 1, 65535);
    if (!port) return std::nullopt;
    return scheme + "://" + host + ":" + std::to_string(*port);
}

// An absolute folder, "~" and "~/..." taken from $HOME; nullopt for anything else.
std::optional<std::string> Folder(const std::string& value, const EnvironmentLookup& environment) {
    // An absolute path is kept as written. "~" needs $HOME: with HOME "/home/a", "~/Music" becomes
    // "/home/a/Music", while "~user" or a relative path is refused.
    if (value.starts_with('/')) return value;
    const auto home = environment("HOME");
    if (home && (value == "~" || value.starts_with("~/"))) return *home + value.substr(1);
    return std::nullopt;
}

std::optional<std::string> Count(const std::string& value) {
    const std::optional<int64_t> number = DecimalNumber(value, 1, kMaxActiveLimit);
    if (!number) return std::nullopt;
    return std::to_string(*number);
}

constexpr int64_t kMostSeconds = 60;

std::optional<std::string> Seconds(const std::string& value) {
    // The value makes a round trip through milliseconds, so equal values get one spelling: "0.50"
    // and "0.500" both become "0.5".
    const auto millis = SecondsInMillis(value);
    if (!millis) return std::nullopt;
    return ShownSeconds(std::chrono::milliseconds(*millis));
}

std::optional<std::string> Switch(const std::string& value) {
    const std::string lowered = AsciiLower(value);
    // Case is ignored, so "Yes" and "TRUE" give "on".
    if (lowered == "on" || lowered == "true" || lowered == "yes" || lowered == "1") return "on";
    if (lowered == "off" || lowered == "false" || lowered == "no" || lowered == "0") return "off";
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> SecondsInMillis(const std::string& value) {
    // Without a point, substr(0, npos) takes the whole text as the seconds, and the fraction
    // counts as 0.
    const size_t point = value.find('.');
    const std::string part = point == std::string::npos ? "" : value.substr(point + 1);
    const auto seconds = DecimalNumber(value.substr(0, point), 0, kMostSeconds);
    const auto fraction = part.empty() ? std::optional<int64_t>(0) : DecimalNumber(part, 0, 999);
    // The value is refused if it has more than three decimals, a point with nothing after it
    // ("2."), or either part outside its range.
    if (!seconds || !fraction || part.size() > 3 || (point != std::string::npos && part.empty()))
        return std::nullopt;
    int64_t millis = *fraction;
    // The fraction is scaled by its digit count: "0.5" gives 5 × 10 × 10 = 500 ms, "0.05" gives
    // 50, and "0.125" stays 125.
    for (size_t digits = part.size(); digits < 3; ++digits) millis *= 10;
    // 60 itself is allowed ("60" or "60.0"), but nothing above it, such as "60.5".
    if (*seconds == kMostSeconds && millis > 0) return std::nullopt;
    return *seconds * 1000 + millis;
}

std::string ShownSeconds(std::chrono::milliseconds interval) {
    std::string shown = std::to_string(interval.count() / 1000);
    if (const int64_t millis = interval.count() % 1000; millis != 0) {
        // Adding 1000 and dropping the first digit keeps leading zeros. For example, 1005 ms gives
        // "005", so "1.005", and 1250 ms gives "250", trimmed to "25", so "1.25". The trim ends
        // because millis is not zero.
        std::string part = std::to_string(1000 + millis).substr(1);
        while (part.back() == '0') part.pop_back();
        shown += "." + part;
    }
    return shown;
}

bool IsWebAddress(const std::string& value) {
    const std::string lowered = AsciiLower(value);
    size_t rest = 0;
    if (lowered.starts_with("http://")) rest = 7;
    if (lowered.starts_with("https://")) rest = 8;
    if (rest == 0 || rest == value.size() || value[rest] == '/') return false;
    for (unsigned char c : value) {
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

OrFailure<std::string> CheckSetting(SettingKind kind, const std::string& value,
                                    const EnvironmentLookup& environment) {
    std::optional<std::string> checked;
    std::string reason;
    // Each case sets reason whether or not the value passed; the reason is used only when checked
    // stays empty.
    switch (kind) {
        case SettingKind::Address:
            if (IsWebAddress(value)) {
                // IsWebAddress has ensured a byte other than "/" right after the scheme, so
                // stripping trailing slashes never empties the value.
                checked = value;
                while (checked->back() == '/') checked->pop_back();
            }
            reason = "is not an http:// or https:// address";
            break;
        case SettingKind::Folder:
            checked = Folder(value, environment);
            reason = "is not an absolute folder (/... or ~/...)";
            break;
        case SettingKind::Count:
            checked = Count(value);
            reason = "is not a whole number from 1 to " + std::to_string(kMaxActiveLimit);
            break;
        case SettingKind::Seconds:
            checked = Seconds(value);
            reason = "is not a number of seconds from 0 to " + std::to_string(kMostSeconds) +
                     " (like 0.5)";
            break;
        case SettingKind::Switch:
            checked = Switch(value);
            reason = "is not on or off";
            break;
        case SettingKind::ProxyMode:
            if (const std::string lowered = AsciiLower(value);
                lowered == "none" || lowered == "system" || lowered == "manual") {
                checked = lowered;
            }
            reason = "is not none, system or manual";
            break;
        case SettingKind::ProxyAddress:
            // An empty proxy address is accepted and stored as empty.
            checked = value.empty() ? std::optional(value) : ProxyAddress(value);
            reason = "is not a proxy address (http://, https:// or socks5h://, a host and a port)";
            break;
        case SettingKind::Name:
        case SettingKind::Secret:
            if (!HasControlCharacter(value)) checked = value;
            reason = "holds a control character";
            break;
    }
    if (checked) return std::move(*checked);
    return Failure::Failed(std::move(reason));
}

}  // namespace tunelark
