/*
 * Turns query parameters into FaultSwitches, layers one set of switches over another, and rewrites
 * a request target for the next hop of a redirect chain. ParseFaultSwitches feeds the pairs to
 * Read in order. A repeated setcookie therefore adds a line each time, while for the other names a
 * later valid value replaces an earlier one. Names are matched exactly, and unknown ones are
 * skipped.
 */
#include "standin/FaultSwitches.h"

#include <algorithm>
#include <string_view>

#include "text/AsciiText.h"

namespace tunelark::standin {
namespace {

constexpr int64_t kLongestStallMs = 10 * 60 * 1000;

bool IsOn(std::string_view text) {
    // Only these exact lower-case texts count as on: "norange=TRUE" or "norange=0" turn the switch
    // off, and a later occurrence can turn off an earlier one.
    return text == "1" || text == "true" || text == "yes";
}

std::optional<WrongBody> BodyNamed(std::string_view name) {
    if (name == "html") return WrongBody::kHtml;
    if (name == "html-as-media") return WrongBody::kHtmlAsMedia;
    if (name == "json") return WrongBody::kJson;
    if (name == "empty") return WrongBody::kEmpty;
    return std::nullopt;
}

std::optional<int> Percent(std::string_view text, int highest) {
    const std::optional<int64_t> percent = DecimalNumber(text, 1, highest);
    if (!percent) return std::nullopt;
    return static_cast<int>(*percent);
}

void Read(FaultSwitches& faults, std::string_view name, const std::string& value) {
    constexpr int64_t kMax = INT64_MAX / 2;
    if (name == "stall") faults.stallMs = DecimalNumber(value, 0, kLongestStallMs);
    if (name == "status") {
        // Only a valid value is stored, so "status=700" or "redirect=abc" leaves an earlier status
        // or redirect as it was.
        if (auto status = DecimalNumber(value, 100, 599)) faults.status = static_cast<int>(*status);
    }
    if (name == "redirect") {
        if (value == "loop") {
            faults.redirects = -1;
        } else if (auto count = DecimalNumber(value, 0, 1000)) {
            faults.redirects = static_cast<int>(*count);
        }
    }
    if (name == "setcookie" && !value.empty()) faults.cookies.push_back(value);
    if (name == "charset" && !value.empty()) faults.charset = value;
    if (name == "drop") faults.dropAfter = DecimalNumber(value, 0, kMax);
    if (name == "overlength") faults.overLength = DecimalNumber(value, 1, kMax);
    if (name == "norange") faults.ignoreRange = IsOn(value);
    if (name == "nolength") faults.noLength = IsOn(value);
    if (name == "rate") faults.rate = DecimalNumber(value, 1, kMax);
    if (name == "body") faults.body = BodyNamed(value);
    if (name == "cut") faults.cutPercent = Percent(value, 99);
    if (name == "damage") faults.damagePercent = Percent(value, 90);
}

template <typename T>
void Take(std::optional<T>& field, const std::optional<T>& over) {
    if (over) field = over;
}

}  // namespace

// When chained as a.Over(b.Over(c)), a wins over b, which wins over c.
FaultSwitches FaultSwitches::Over(const FaultSwitches& base) const {
    FaultSwitches merged = base;
    Take(merged.stallMs, stallMs);
    Take(merged.status, status);
    Take(merged.redirects, redirects);
    // Cookies are replaced as a whole rather than added to: a layer with any setcookie drops all
    // of the base's cookies.
    if (!cookies.empty()) merged.cookies = cookies;
    Take(merged.charset, charset);
    Take(merged.dropAfter, dropAfter);
    Take(merged.overLength, overLength);
    // A layer can only switch these flags on, never back off: if the base has one on and this
    // layer has it off, it stays on.
    merged.ignoreRange = merged.ignoreRange || ignoreRange;
    merged.noLength = merged.noLength || noLength;
    Take(merged.rate, rate);
    Take(merged.body, body);
    Take(merged.cutPercent, cutPercent);
    Take(merged.damagePercent, damagePercent);
    return merged;
}

FaultSwitches ParseFaultSwitches(
    const std::vector<std::pair<std::string, std::string>>& parameters) {
    FaultSwitches faults;
    for (const auto& [name, value] : parameters) Read(faults, name, value);
    return faults;
}

// Rebuilds the target part by part so that every other parameter keeps its place:
// "/a.mp3?redirect=3&stall=50" becomes "/a.mp3?redirect=2&stall=50".
std::string WithOneRedirectLess(const std::string& target) {
    const std::size_t query = target.find('?');
    if (query == std::string::npos) return target;
    std::string result = target.substr(0, query);
    std::string_view rest = std::string_view(target).substr(query + 1);
    char separator = '?';
    for (;;) {
        // An npos from find is clamped to the size of the rest, so the last part runs to the end
        // and then ends the loop.
        const std::size_t end = std::min(rest.find('&'), rest.size());
        std::string part(rest.substr(0, end));
        if (part.starts_with("redirect=") && part != "redirect=loop") {
            const auto count = DecimalNumber(std::string_view(part).substr(9), 1, 1000);
            // "redirect=1" becomes 0, and "redirect=0" or a value that is not a number within
            // 1-1000 also becomes 0.
            part = "redirect=" + std::to_string(count ? *count - 1 : 0);
        }
        result += separator + part;
        separator = '&';
        if (end == rest.size()) return result;
        rest.remove_prefix(end + 1);
    }
}

}  // namespace tunelark::standin
