#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    // One per entry of SettingTable(), in its order.
    std::vector<SettingSource> sources;
    // One line per value that was set aside (a file that cannot be read, an address that is
    // not http(s), a setting this program does not know), each naming where it came from.
    std::vector<std::string> reports;
};

enum class SettingKind { Address, Folder, Count, Switch };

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

// The value in the form the program uses (an address without trailing "/", an absolute folder,
// "on"/"off"), or nullopt with `reason` saying what is wrong.
[[nodiscard]] std::optional<std::string> CheckSetting(SettingKind kind, const std::string& value,
                                                      const EnvironmentLookup& environment,
                                                      std::string& reason);

// Reads the settings from `file` (missing: nothing from it) and `environment`. A value that is
// not usable is reported and the next layer's used instead.
[[nodiscard]] ServiceSettings ReadServiceSettings(const std::filesystem::path& file,
                                                  const EnvironmentLookup& environment);

// The process's environment.
[[nodiscard]] std::optional<std::string> ProcessEnvironment(const char* name);

// Read on first use, with its reports printed to stderr then, and kept for the life of the
// process.
[[nodiscard]] const ServiceSettings& Settings();
[[nodiscard]] inline const ServiceConfig& Services() {
    return Settings().services;
}

}  // namespace tunelark
