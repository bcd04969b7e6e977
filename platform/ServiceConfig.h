#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/HostPath.h"
#include "platform/ProxySettings.h"

namespace tunelark {

// The outside services' addresses, the drive root and the download choices: the built-in
// defaults (the loopback stand-in, tunelark-standin, on kStandInPort; the user's music folder),
// over them the configuration file (UserConfigFile()), over that the environment (TUNELARK_*).
inline constexpr int kStandInPort = 18480;
inline constexpr int kMaxActiveLimit = 16;

struct ServiceConfig {
    std::string musicBase;   // [services] music, TUNELARK_MUSIC_BASE
    std::string mvBase;      // [services] mv, TUNELARK_MV_BASE
    std::string updateBase;  // [services] update, TUNELARK_UPDATE_BASE
    std::string probeUrl;    // [services] probe, TUNELARK_PROBE_URL
    ProxySettings proxy{};   // [proxy]: how the requests to them travel
};

// An environment variable's value, nullopt when unset or empty.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Where a value came from.
struct SettingSource {
    enum class Origin { BuiltIn, File, Environment };
    Origin origin = Origin::BuiltIn;
    int line = 0;  // for File
};

struct ServiceSettings {
    ServiceConfig services;
    std::filesystem::path driveRoot;  // [folders] drive_root, TUNELARK_DRIVE_ROOT
    int maxActive = 3;                // [downloads] max_active, TUNELARK_MAX_ACTIVE: 1..16
    bool tags = true;                 // [downloads] tags, TUNELARK_TAGS: on/off
    // [downloads] resolve_interval, TUNELARK_RESOLVE_INTERVAL: seconds (0 to 60, to the ms)
    // between a batch's requests to the address services.
    std::chrono::milliseconds resolveInterval{500};
    bool playlist = true;  // [downloads] playlist, TUNELARK_PLAYLIST: a batch writes one
    // One per entry of SettingTable(), in its order.
    std::vector<SettingSource> sources;
    // One line per value that was set aside (a file that cannot be read, an address that is
    // not http(s), a setting this program does not know), each naming where it came from.
    std::vector<std::string> reports;

    // Where drive-letter paths live under these settings.
    [[nodiscard]] PathMap Paths() const { return {driveRoot}; }
};

enum class SettingKind {
    Address,
    Folder,
    Count,
    Seconds,  // 0 to 60, at most three decimals: "0.5"
    Switch,
    ProxyMode,
    ProxyAddress,
    Name,    // any text without control characters
    Secret,  // as Name, and never shown
};

// One setting the file and the environment may set.
struct SettingInfo {
    const char* fileKey;      // "section.key"
    const char* environment;  // TUNELARK_*
    SettingKind kind;
    // Stores a value CheckSetting accepted.
    void (*store)(ServiceSettings&, const std::string& checked);
    // The value in use, as the file would hold it.
    std::string (*show)(const ServiceSettings&);
};

[[nodiscard]] std::span<const SettingInfo> SettingTable();
// The entry for "section.key"; nullptr when there is none.
[[nodiscard]] const SettingInfo* FindSetting(const std::string& fileKey);
// The value for showing: a secret's as "(set)" or "(not set)".
[[nodiscard]] std::string ShownValue(const SettingInfo& setting, const ServiceSettings& settings);

// Seconds as a setting holds them, "0.5", "2", "0.125" (0 to 60, at most three decimals), in
// milliseconds, read without the C library (whose decimal point follows the locale); nullopt
// for anything else. ShownSeconds writes them back with the decimals they need.
[[nodiscard]] std::optional<int64_t> SecondsInMillis(const std::string& value);
[[nodiscard]] std::string ShownSeconds(std::chrono::milliseconds interval);

// "http://host..." or "https://host...", with no space or control character.
[[nodiscard]] bool IsWebAddress(const std::string& value);

// The value in the form the program uses (an address without trailing "/", an absolute folder,
// "on"/"off"), or what is wrong with it ("is not ...", to follow the value).
[[nodiscard]] OrFailure<std::string> CheckSetting(SettingKind kind, const std::string& value,
                                                  const EnvironmentLookup& environment);

// Whether some service address came from the file or the environment, rather than all four
// being the built-in stand-in's.
[[nodiscard]] bool AnyServiceSet(const ServiceSettings& settings);

// Reads the settings from `file` (missing: nothing from it) and `environment`. A value that is
// not usable is reported and the next layer's used instead.
[[nodiscard]] ServiceSettings ReadServiceSettings(const std::filesystem::path& file,
                                                  const EnvironmentLookup& environment);

// The process's environment, with the values it gave itself by SetProcessVariable first.
[[nodiscard]] std::optional<std::string> ProcessEnvironment(const char* name);

// Gives `name` a value for ProcessEnvironment in this process only. Unlike setenv, safe while
// other threads (curl, the C library) read the environment; child processes do not see it.
void SetProcessVariable(const char* name, std::string value);

// The settings in use: read on first use (its reports printed to stderr then), replaced by
// ReloadSettings. Each call returns a copy, safe to keep on any thread.
[[nodiscard]] ServiceSettings Settings();
[[nodiscard]] inline ServiceConfig Services() {
    return Settings().services;
}

// Reads the file and the environment again and puts the result in use for the next request.
// Returns the reports of the new reading.
std::vector<std::string> ReloadSettings();

}  // namespace tunelark
