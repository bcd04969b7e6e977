/*
 * Builds the settings in three layers: built-in defaults, then the configuration file, then the
 * environment. Each value passes through CheckSetting before it is stored. A refused value leaves
 * the previous layer's value in place and adds a report naming the file line or the variable. File
 * keys the table does not know are reported after the walk.
 */
#include "platform/ConfigFile.h"
#include "platform/ServiceConfig.h"

namespace tunelark {
namespace {

ServiceSettings Defaults(const EnvironmentLookup& environment) {
    const std::string standIn = "http://127.0.0.1:" + std::to_string(kStandInPort);
    ServiceSettings settings;
    settings.services = {standIn, standIn, standIn, standIn + "/probe"};
    // XDG_MUSIC_DIR is taken as given, without the absolute-path check that folder settings go
    // through.
    if (const auto xdgMusic = environment("XDG_MUSIC_DIR")) {
        settings.driveRoot = *xdgMusic;
    } else if (const auto home = environment("HOME")) {
        settings.driveRoot = std::filesystem::path(*home) / "Music";
    } else {
        settings.driveRoot = std::filesystem::current_path() / "Music";
    }
    // There is one BuiltIn source per table entry, so later stores can index sources by table
    // position.
    settings.sources.resize(SettingTable().size());
    return settings;
}

}  // namespace

ServiceSettings ReadServiceSettings(const std::filesystem::path& file,
                                    const EnvironmentLookup& environment) {
    const std::span<const SettingInfo> table = SettingTable();
    ServiceSettings settings = Defaults(environment);
    auto read = ReadConfigFile(file);
    // A file that cannot be read is reported, and the reading goes on as if the file were empty.
    if (const auto* problem = std::get_if<Failure>(&read)) {
        settings.reports.push_back(problem->reason);
        read = ConfigFile{};
    }
    ConfigFile& fromFile = std::get<ConfigFile>(read);
    // Applies one layer's value; why not when it is not usable, for the report.
    const auto apply = [&](size_t index, const std::string& value,
                           SettingSource source) -> StepFailure {
        const SettingInfo& setting = table[index];
        const auto checked = CheckSetting(setting.kind, value, environment);
        if (const auto* refused = std::get_if<Failure>(&checked)) {
            // A secret is never echoed into a report. The "using" part shows the value still in
            // force before this layer, such as TUNELARK_TAGS="maybe" is not on or off; using on.
            const std::string shown =
                setting.kind == SettingKind::Secret ? "the value" : "\"" + value + "\"";
            return Failure::Failed(shown + " " + refused->reason + "; using " +
                                   ShownValue(setting, settings));
        }
        setting.store(settings, std::get<std::string>(checked));
        settings.sources[index] = source;
        return std::nullopt;
    };
    for (size_t index = 0; index < table.size(); ++index) {
        const SettingInfo& setting = table[index];
        if (const auto found = fromFile.entries.find(setting.fileKey);
            found != fromFile.entries.end()) {
            // The entry is copied before erase invalidates found. Erasing each known key leaves
            // only unknown ones for the final loop.
            const ConfigEntry entry = found->second;
            fromFile.entries.erase(found);
            if (const auto report =
                    apply(index, entry.value, {SettingSource::Origin::File, entry.line})) {
                settings.reports.push_back(file.string() + ":" + std::to_string(entry.line) + ": " +
                                           report->reason);
            }
        }
        // The environment is applied after the file, so it wins when both values are usable; a
        // refused environment value keeps the file's value.
        if (const auto value = environment(setting.environment)) {
            if (const auto report = apply(index, *value, {SettingSource::Origin::Environment})) {
                settings.reports.push_back(std::string(setting.environment) + "=" + report->reason);
            }
        }
    }
    for (const auto& [key, entry] : fromFile.entries) {
        settings.reports.push_back(file.string() + ":" + std::to_string(entry.line) +
                                   ": unknown setting \"" + key + "\"; ignored");
    }
    return settings;
}

}  // namespace tunelark
