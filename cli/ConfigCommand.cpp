// tunelark-cli config [set KEY VALUE]
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "platform/ConfigFile.h"
#include "platform/ConfigWriter.h"
#include "platform/ServiceConfig.h"

namespace tunelark::cli {
namespace {

// What the third column shows: the settings file with its line, the environment variable's name,
// or "built-in".
std::string SourceOf(const SettingInfo& setting, const SettingSource& source) {
    switch (source.origin) {
        case SettingSource::Origin::File:
            return UserConfigFile().string() + ":" + std::to_string(source.line);
        case SettingSource::Origin::Environment:
            return setting.environment;
        case SettingSource::Origin::BuiltIn:
            break;
    }
    // BuiltIn breaks out of the switch to reach this return.
    return "built-in";
}

int PrintAll() {
    const ServiceSettings settings = Settings();
    const auto table = SettingTable();
    // The index pairs each table row with the source at the same position in settings.sources.
    for (size_t index = 0; index < table.size(); ++index) {
        std::printf("%s\t%s\t%s\n", table[index].fileKey,
                    ShownValue(table[index], settings).c_str(),
                    SourceOf(table[index], settings.sources[index]).c_str());
    }
    return kExitOk;
}

int Set(const std::string& key, const std::string& value) {
    // A failure from SaveSettings, such as a bad key or value, is printed with exit status 1.
    if (const StepFailure problem = SaveSettings(UserConfigFile(), {{key, value}})) {
        std::fprintf(stderr, "tunelark-cli: %s\n", problem->reason.c_str());
        return kExitFailed;
    }
    const SettingInfo* setting = FindSetting(key);
    // Saved, but the environment variable takes precedence over the file, so a warning is printed
    // and the status stays kExitOk.
    if (ProcessEnvironment(setting->environment)) {
        std::fprintf(stderr, "tunelark-cli: saved; %s is set and overrides it\n",
                     setting->environment);
    }
    return kExitOk;
}

}  // namespace

int RunConfig(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return PrintAll();
    // Any other shape of arguments gets the usage text and kExitUsage.
    if (arguments.size() == 3 && arguments[0] == "set") return Set(arguments[1], arguments[2]);
    std::fprintf(stderr,
                 "usage: tunelark-cli config [set KEY VALUE]\n"
                 "  KEY: one of the first column of tunelark-cli config\n");
    return kExitUsage;
}

}  // namespace tunelark::cli
