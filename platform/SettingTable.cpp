/*
 * Lists every setting the file and the environment can set, as one table of SettingInfo entries.
 * Each entry has a file key, an environment name, a kind, and a pair of store/show function
 * pointers. ReadServiceSettings walks the table in order. ServiceSettings::sources uses the same
 * positions, so AnyServiceSet finds an entry's origin by its index.
 */
#include <array>
#include <cstdlib>

#include "platform/ServiceConfig.h"

namespace tunelark {
namespace {

// The member is a template argument so the lambdas need no capture: only capture-less lambdas
// convert to the plain function pointers SettingInfo holds.
template <std::string ServiceConfig::*Address>
SettingInfo AddressSetting(const char* fileKey, const char* environment) {
    return {fileKey, environment, SettingKind::Address,
            [](ServiceSettings& settings, const std::string& checked) {
                settings.services.*Address = checked;
            },
            [](const ServiceSettings& settings) { return settings.services.*Address; }};
}

// The order here is the order of ServiceSettings::sources and of the reading, so adding, removing
// or moving an entry shifts every index after it.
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
                    // CheckSetting has already reduced the text to a whole number from 1 to
                    // kMaxActiveLimit, so atoi sees only digits.
                    settings.maxActive = std::atoi(checked.c_str());
                },
                [](const ServiceSettings& settings) { return std::to_string(settings.maxActive); }},
    SettingInfo{"downloads.tags", "TUNELARK_TAGS", SettingKind::Switch,
                [](ServiceSettings& settings, const std::string& checked) {
                    // The checked text of a switch is always "on" or "off" here.
                    settings.tags = checked == "on";
                },
                [](const ServiceSettings& settings) -> std::string {
                    return settings.tags ? "on" : "off";
                }},
    SettingInfo{
        "downloads.resolve_interval", "TUNELARK_RESOLVE_INTERVAL", SettingKind::Seconds,
        [](ServiceSettings& settings, const std::string& checked) {
            // The checked text is ShownSeconds output, which SecondsInMillis reads back. The 500
            // ms fallback applies only to text that did not come through CheckSetting.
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
                    // Any text other than "manual" or "system" stores ProxyMode::None.
                    settings.services.proxy.mode = checked == "manual"   ? ProxyMode::Manual
                                                   : checked == "system" ? ProxyMode::System
                                                                         : ProxyMode::None;
                },
                [](const ServiceSettings& settings) -> std::string {
                    // A mode outside the three named ones also falls through to "none".
                    switch (settings.services.proxy.mode) {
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
                    settings.services.proxy.address = checked;
                },
                [](const ServiceSettings& settings) { return settings.services.proxy.address; }},
    SettingInfo{"proxy.user", "TUNELARK_PROXY_USER", SettingKind::Name,
                [](ServiceSettings& settings, const std::string& checked) {
                    settings.services.proxy.user = checked;
                },
                [](const ServiceSettings& settings) { return settings.services.proxy.user; }},
    SettingInfo{"proxy.password", "TUNELARK_PROXY_PASSWORD", SettingKind::Secret,
                [](ServiceSettings& settings, const std::string& checked) {
                    // show returns the password itself; ShownValue is what masks it for display.
                    settings.services.proxy.password = checked;
                },
                [](const ServiceSettings& settings) { return settings.services.proxy.password; }},
};

}  // namespace

std::span<const SettingInfo> SettingTable() {
    return kSettings;
}

// This is a linear, case-sensitive match on the whole "section.key", so "Services.music" finds
// nothing.
const SettingInfo* FindSetting(const std::string& fileKey) {
    for (const SettingInfo& setting : kSettings) {
        if (fileKey == setting.fileKey) return &setting;
    }
    return nullptr;
}

bool AnyServiceSet(const ServiceSettings& settings) {
    // The loop is bounded by both sizes, so settings whose sources were never filled, such as a
    // default-constructed ServiceSettings, answer false.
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
    // An empty secret shows as "(not set)" and any other as "(set)"; the value itself is never
    // returned from here.
    return value.empty() ? "(not set)" : "(set)";
}

}  // namespace tunelark
