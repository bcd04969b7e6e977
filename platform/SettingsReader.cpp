#include "platform/ConfigFile.h"
#include "platform/ServiceConfig.h"

namespace tunelark {
namespace {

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
    settings.sources.resize(SettingTable().size());
    return settings;
}

}  // namespace

ServiceSettings ReadServiceSettings(const std::filesystem::path& file,
                                    const EnvironmentLookup& environment) {
    const std::span<const SettingInfo> table = SettingTable();
    ServiceSettings settings = Defaults(environment);
    std::string problem;
    auto fromFile = ReadConfigFile(file, problem);
    if (!problem.empty()) settings.reports.push_back(problem);
    // Applies one layer's value; the reason when it is not usable.
    const auto apply = [&](size_t index, const std::string& value, SettingSource source) {
        const SettingInfo& setting = table[index];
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
    for (size_t index = 0; index < table.size(); ++index) {
        const SettingInfo& setting = table[index];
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

}  // namespace tunelark
