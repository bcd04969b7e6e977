#include "platform/ServiceConfig.h"

#include <errno.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ConfigFile.h"
#include "text/AsciiText.h"

namespace tunelark {
namespace {

// "0.5", "2", "0.125": seconds from 0 to kMostSeconds with at most three decimals, read without
// the C library (whose decimal point follows the locale); in milliseconds.
constexpr int64_t kMostSeconds = 60;
std::optional<int64_t> SecondsInMillis(const std::string& value) {
    const size_t point = value.find('.');
    const std::string part = point == std::string::npos ? "" : value.substr(point + 1);
    const auto seconds = DecimalNumber(value.substr(0, point), 0, kMostSeconds);
    const auto fraction = part.empty() ? std::optional<int64_t>(0) : DecimalNumber(part, 0, 999);
    if (!seconds || !fraction || part.size() > 3 || (point != std::string::npos && part.empty()))
        return std::nullopt;
    int64_t millis = *fraction;
    for (size_t digits = part.size(); digits < 3; ++digits) millis *= 10;
    if (*seconds == kMostSeconds && millis > 0) return std::nullopt;
    return *seconds * 1000 + millis;
}

// Milliseconds as seconds with the decimals they need: 500 -> "0.5", 2000 -> "2".
std::string ShownSeconds(std::chrono::milliseconds interval) {
    std::string shown = std::to_string(interval.count() / 1000);
    if (const int64_t millis = interval.count() % 1000; millis != 0) {
        std::string part = std::to_string(1000 + millis).substr(1);
        while (part.back() == '0') part.pop_back();
        shown += "." + part;
    }
    return shown;
}

template <std::string ServiceConfig::*Address>
SettingInfo AddressSetting(const char* fileKey, const char* environment) {
    return {fileKey, environment, SettingKind::Address,
            [](ServiceSettings& settings, const std::string& checked) {
                settings.services.*Address = checked;
            },
            [](const ServiceSettings& settings) { return settings.services.*Address; }};
}

const std::array kSettings = {
    AddressSetting<&ServiceConfig::musicBase>("services.music", "TUNELARK_MUSIC_BASE"),
    AddressSetting<&ServiceConfig::mvBase>("services.mv", "TUNELARK_MV_BASE"),
    AddressSetting<&ServiceConfig::updateBase>("services.update", "TUNELARK_UPDATE_BASE"),
    AddressSetting<&ServiceConfig::probeUrl>("services.probe", "TUNELARK_PROBE_URL"),
    SettingInfo{
        "folders.drive_root", "TUNELARK_DRIVE_ROOT", SettingKind::Folder,
        [](ServiceSettings& settings, const std::string& checked) { settings.driveRoot = checked; },
        [](const ServiceSettings& settings) { return settings.driveRoot.string(); }},
    SettingInfo{"downloads.max_active", "TUNELARK_MAX_ACTIVE", SettingKind::Count,
                [](ServiceSettings& settings, const std::string& checked) {
                    settings.maxActive = std::atoi(checked.c_str());
                },
                [](const ServiceSettings& settings) { return std::to_string(settings.maxActive); }},
    SettingInfo{"downloads.tags", "TUNELARK_TAGS", SettingKind::Switch,
                [](ServiceSettings& settings, const std::string& checked) {
                    settings.tags = checked == "on";
                },
                [](const ServiceSettings& settings) -> std::string {
                    return settings.tags ? "on" : "off";
                }},
    SettingInfo{
        "downloads.resolve_interval", "TUNELARK_RESOLVE_INTERVAL", SettingKind::Seconds,
        [](ServiceSettings& settings, const std::string& checked) {
            settings.resolveInterval =
                std::chrono::milliseconds(SecondsInMillis(checked).value_or(500));
        },
        [](const ServiceSettings& settings) { return ShownSeconds(settings.resolveInterval); }},
    SettingInfo{"downloads.playlist", "TUNELARK_PLAYLIST", SettingKind::Switch,
                [](ServiceSettings& settings, const std::string& checked) {
                    settings.playlist = checked == "on";
                },
                [](const ServiceSettings& settings) -> std::string {
                    return settings.playlist ? "on" : "off";
                }},
    SettingInfo{"proxy.mode", "TUNELARK_PROXY_MODE", SettingKind::ProxyMode,
                [](ServiceSettings& settings, const std::string& checked) {
                    settings.proxy.mode = checked == "manual"   ? ProxyMode::Manual
                                          : checked == "system" ? ProxyMode::System
                                                                : ProxyMode::None;
                },
                [](const ServiceSettings& settings) -> std::string {
                    switch (settings.proxy.mode) {
                        case ProxyMode::Manual:
                            return "manual";
                        case ProxyMode::System:
                            return "system";
                        case ProxyMode::None:
                            break;
                    }
                    return "none";
                }},
    SettingInfo{"proxy.address", "TUNELARK_PROXY", SettingKind::ProxyAddress,
                [](ServiceSettings& settings, const std::string& checked) {
                    settings.proxy.address = checked;
                },
                [](const ServiceSettings& settings) { return settings.proxy.address; }},
    SettingInfo{"proxy.user", "TUNELARK_PROXY_USER", SettingKind::Name,
                [](ServiceSettings& settings, const std::string& checked) {
                    settings.proxy.user = checked;
                },
                [](const ServiceSettings& settings) { return settings.proxy.user; }},
    SettingInfo{"proxy.password", "TUNELARK_PROXY_PASSWORD", SettingKind::Secret,
                [](ServiceSettings& settings, const std::string& checked) {
                    settings.proxy.password = checked;
                },
                [](const ServiceSettings& settings) { return settings.proxy.password; }},
};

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

std::optional<std::string> Seconds(const std::string& value) {
    const auto millis = SecondsInMillis(value);
    if (!millis) return std::nullopt;
    return ShownSeconds(std::chrono::milliseconds(*millis));
}

std::optional<std::string> Switch(const std::string& value) {
    const std::string lowered = AsciiLower(value);
    if (lowered == "on" || lowered == "true" || lowered == "yes" || lowered == "1") return "on";
    if (lowered == "off" || lowered == "false" || lowered == "no" || lowered == "0") return "off";
    return std::nullopt;
}

ServiceSettings Defaults(const EnvironmentLookup& environment) {
    const std::string standIn = "http://127.0.0.1:" + std::to_string(kStandInPort);
    ServiceSettings settings;
    settings.services = {standIn, standIn, standIn, standIn + "/probe"};
    if (const auto xdgMusic = environment("XDG_MUSIC_DIR")) {
        settings.driveRoot = *xdgMusic;
    } else if (const auto home = environment("HOME")) {
        settings.driveRoot = std::filesystem::path(*home) / "Music";
    } else {
        settings.driveRoot = std::filesystem::current_path() / "Music";
    }
    settings.sources.resize(kSettings.size());
    return settings;
}

}  // namespace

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

std::span<const SettingInfo> SettingTable() {
    return kSettings;
}

const SettingInfo* FindSetting(const std::string& fileKey) {
    for (const SettingInfo& setting : kSettings) {
        if (fileKey == setting.fileKey) return &setting;
    }
    return nullptr;
}

bool AnyServiceSet(const ServiceSettings& settings) {
    for (size_t index = 0; index < kSettings.size() && index < settings.sources.size(); ++index) {
        if (kSettings[index].kind == SettingKind::Address &&
            settings.sources[index].origin != SettingSource::Origin::BuiltIn) {
            return true;
        }
    }
    return false;
}

std::string ShownValue(const SettingInfo& setting, const ServiceSettings& settings) {
    const std::string value = setting.show(settings);
    if (setting.kind != SettingKind::Secret) return value;
    return value.empty() ? "(not set)" : "(set)";
}

std::optional<std::string> CheckSetting(SettingKind kind, const std::string& value,
                                        const EnvironmentLookup& environment, std::string& reason) {
    std::optional<std::string> checked;
    switch (kind) {
        case SettingKind::Address:
            if (IsWebAddress(value)) {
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
            checked = value.empty() ? std::optional(value) : ProxyAddress(value);
            reason = "is not a proxy address (http://, https:// or socks5h://, a host and a port)";
            break;
        case SettingKind::Name:
        case SettingKind::Secret:
            if (!HasControlCharacter(value)) checked = value;
            reason = "holds a control character";
            break;
    }
    if (checked) reason.clear();
    return checked;
}

ServiceSettings ReadServiceSettings(const std::filesystem::path& file,
                                    const EnvironmentLookup& environment) {
    ServiceSettings settings = Defaults(environment);
    std::string problem;
    auto fromFile = ReadConfigFile(file, problem);
    if (!problem.empty()) settings.reports.push_back(problem);
    // Applies one layer's value; the reason when it is not usable.
    const auto apply = [&](size_t index, const std::string& value, SettingSource source) {
        const SettingInfo& setting = kSettings[index];
        std::string reason;
        const auto checked = CheckSetting(setting.kind, value, environment, reason);
        if (!checked) {
            const std::string shown =
                setting.kind == SettingKind::Secret ? "the value" : "\"" + value + "\"";
            return shown + " " + reason + "; using " + ShownValue(setting, settings);
        }
        setting.store(settings, *checked);
        settings.sources[index] = source;
        return std::string();
    };
    for (size_t index = 0; index < kSettings.size(); ++index) {
        const SettingInfo& setting = kSettings[index];
        if (fromFile) {
            if (const auto found = fromFile->entries.find(setting.fileKey);
                found != fromFile->entries.end()) {
                const ConfigEntry entry = found->second;
                fromFile->entries.erase(found);
                const std::string report =
                    apply(index, entry.value, {SettingSource::Origin::File, entry.line});
                if (!report.empty()) {
                    settings.reports.push_back(file.string() + ":" + std::to_string(entry.line) +
                                               ": " + report);
                }
            }
        }
        if (const auto value = environment(setting.environment)) {
            const std::string report = apply(index, *value, {SettingSource::Origin::Environment});
            if (!report.empty()) {
                settings.reports.push_back(std::string(setting.environment) + "=" + report);
            }
        }
    }
    if (fromFile) {
        for (const auto& [key, entry] : fromFile->entries) {
            settings.reports.push_back(file.string() + ":" + std::to_string(entry.line) +
                                       ": unknown setting \"" + key + "\"; ignored");
        }
    }
    return settings;
}

namespace {

struct ProcessVariables {
    std::mutex lock;
    std::map<std::string, std::string, std::less<>> values;
};

ProcessVariables& OwnVariables() {
    static ProcessVariables variables;
    return variables;
}

}  // namespace

void SetProcessVariable(const char* name, std::string value) {
    ProcessVariables& own = OwnVariables();
    const std::lock_guard guard(own.lock);
    own.values.insert_or_assign(name, std::move(value));
}

std::optional<std::string> ProcessEnvironment(const char* name) {
    {
        ProcessVariables& own = OwnVariables();
        const std::lock_guard guard(own.lock);
        if (const auto found = own.values.find(std::string_view(name)); found != own.values.end()) {
            if (found->second.empty()) return std::nullopt;
            return found->second;
        }
    }
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

namespace {

struct SettingsInUse {
    std::mutex lock;
    std::optional<ServiceSettings> settings;
};

SettingsInUse& InUse() {
    static SettingsInUse inUse;
    return inUse;
}

ServiceSettings ReadAndReport() {
    ServiceSettings read = ReadServiceSettings(UserConfigFile(), ProcessEnvironment);
    for (const std::string& report : read.reports) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, report.c_str());
    }
    return read;
}

}  // namespace

ServiceSettings Settings() {
    SettingsInUse& inUse = InUse();
    const std::lock_guard guard(inUse.lock);
    if (!inUse.settings) inUse.settings = ReadAndReport();
    return *inUse.settings;
}

std::vector<std::string> ReloadSettings() {
    ServiceSettings read = ReadServiceSettings(UserConfigFile(), ProcessEnvironment);
    std::vector<std::string> reports = read.reports;
    SettingsInUse& inUse = InUse();
    const std::lock_guard guard(inUse.lock);
    inUse.settings = std::move(read);
    return reports;
}

}  // namespace tunelark
