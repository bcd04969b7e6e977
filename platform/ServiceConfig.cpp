#include "platform/ServiceConfig.h"

#include <errno.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/ConfigFile.h"
#include "text/AsciiText.h"

namespace tunelark {
namespace {

enum class Kind { Address, Folder };

struct Setting {
    const char* fileKey;      // "section.key"
    const char* environment;  // TUNELARK_*
    Kind kind;
    std::string ServiceConfig::*address;
};

constexpr std::array kSettings = {
    Setting{"services.music", "TUNELARK_MUSIC_BASE", Kind::Address, &ServiceConfig::musicBase},
    Setting{"services.mv", "TUNELARK_MV_BASE", Kind::Address, &ServiceConfig::mvBase},
    Setting{"services.update", "TUNELARK_UPDATE_BASE", Kind::Address, &ServiceConfig::updateBase},
    Setting{"services.probe", "TUNELARK_PROBE_URL", Kind::Address, &ServiceConfig::probeUrl},
    Setting{"folders.drive_root", "TUNELARK_DRIVE_ROOT", Kind::Folder, nullptr},
};

// "http://host..." or "https://host...", with no space or control character.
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

std::optional<std::string> HomeFolder(const EnvironmentLookup& environment) {
    return environment("HOME");
}

// An absolute folder, "~" and "~/..." taken from $HOME; nullopt for anything else.
std::optional<std::filesystem::path> Folder(const std::string& value,
                                            const EnvironmentLookup& environment) {
    if (value.starts_with('/')) return std::filesystem::path(value);
    const auto home = HomeFolder(environment);
    if (home && (value == "~" || value.starts_with("~/"))) {
        return std::filesystem::path(*home + value.substr(1));
    }
    return std::nullopt;
}

ServiceSettings Defaults(const EnvironmentLookup& environment) {
    const std::string standIn = "http://127.0.0.1:" + std::to_string(kStandInPort);
    std::filesystem::path music;
    if (const auto xdgMusic = environment("XDG_MUSIC_DIR")) {
        music = *xdgMusic;
    } else if (const auto home = HomeFolder(environment)) {
        music = std::filesystem::path(*home) / "Music";
    } else {
        music = std::filesystem::current_path() / "Music";
    }
    return {{standIn, standIn, standIn, standIn + "/probe"}, music, {}};
}

// Applies one value; false when it is not usable (the caller reports it).
bool Apply(const Setting& setting, const std::string& value, const EnvironmentLookup& environment,
           ServiceSettings& settings) {
    if (setting.kind == Kind::Folder) {
        const auto folder = Folder(value, environment);
        if (folder) settings.driveRoot = *folder;
        return folder.has_value();
    }
    if (!IsWebAddress(value)) return false;
    std::string& target = settings.services.*setting.address;
    target = value;
    while (target.back() == '/') target.pop_back();
    return true;
}

std::string Current(const Setting& setting, const ServiceSettings& settings) {
    return setting.kind == Kind::Folder ? settings.driveRoot.string()
                                        : settings.services.*setting.address;
}

std::string Unusable(const Setting& setting) {
    return setting.kind == Kind::Folder ? "is not an absolute folder (/... or ~/...)"
                                        : "is not an http:// or https:// address";
}

}  // namespace

ServiceSettings ReadServiceSettings(const std::filesystem::path& file,
                                    const EnvironmentLookup& environment) {
    ServiceSettings settings = Defaults(environment);
    std::string problem;
    auto fromFile = ReadConfigFile(file, problem);
    if (!problem.empty()) settings.reports.push_back(problem);
    for (const Setting& setting : kSettings) {
        if (fromFile) {
            if (const auto found = fromFile->entries.find(setting.fileKey);
                found != fromFile->entries.end()) {
                const ConfigEntry entry = found->second;
                fromFile->entries.erase(found);
                if (!Apply(setting, entry.value, environment, settings)) {
                    settings.reports.push_back(file.string() + ":" + std::to_string(entry.line) +
                                               ": \"" + entry.value + "\" " + Unusable(setting) +
                                               "; using " + Current(setting, settings));
                }
            }
        }
        if (const auto value = environment(setting.environment)) {
            if (!Apply(setting, *value, environment, settings)) {
                settings.reports.push_back(std::string(setting.environment) + "=\"" + *value +
                                           "\" " + Unusable(setting) + "; using " +
                                           Current(setting, settings));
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

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

const ServiceSettings& Settings() {
    static const ServiceSettings settings = [] {
        ServiceSettings read = ReadServiceSettings(UserConfigFile(), ProcessEnvironment);
        for (const std::string& report : read.reports) {
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, report.c_str());
        }
        return read;
    }();
    return settings;
}

}  // namespace tunelark
