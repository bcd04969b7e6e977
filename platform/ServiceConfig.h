#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tunelark {

// The outside services' addresses and the drive root, read once at start: the built-in
// defaults (the loopback stand-in, tunelark-standin, on kStandInPort; the user's music folder),
// over them the configuration file (UserConfigFile()), over that the environment (TUNELARK_*).
inline constexpr int kStandInPort = 18480;

struct ServiceConfig {
    std::string musicBase;   // [services] music, TUNELARK_MUSIC_BASE
    std::string mvBase;      // [services] mv, TUNELARK_MV_BASE
    std::string updateBase;  // [services] update, TUNELARK_UPDATE_BASE
    std::string probeUrl;    // [services] probe, TUNELARK_PROBE_URL
};

// An environment variable's value, nullopt when unset or empty.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

struct ServiceSettings {
    ServiceConfig services;
    std::filesystem::path driveRoot;  // [folders] drive_root, TUNELARK_DRIVE_ROOT
    // One line per value that was set aside (a file that cannot be read, an address that is
    // not http(s), a setting this program does not know), each naming where it came from.
    std::vector<std::string> reports;
};

// Reads the settings from `file` (missing: nothing from it) and `environment`. A value that is
// not usable is reported and the next layer's used instead. Bases carry no trailing "/".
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
