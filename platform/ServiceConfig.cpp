/*
 * Holds the process's own overrides of environment variables and the settings in use, each in a
 * static behind its own mutex. ProcessEnvironment reads an override before the real environment.
 * Settings reads the settings file once, on first use, and prints its reports to stderr.
 * ReloadSettings replaces the settings and returns the reports instead of printing them.
 */
#include "platform/ServiceConfig.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ConfigFile.h"

namespace tunelark {
namespace {

struct ProcessVariables {
    std::mutex lock;
    // std::less<> lets a name be looked up as a string_view without building a std::string.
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
            // An override set to "" hides the real variable, so the name reads as unset.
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
    // Returns a copy, so a caller keeps one consistent set of settings while another thread
    // reloads.
    return *inUse.settings;
}

std::vector<std::string> ReloadSettings() {
    // Reads the file before taking the lock, so callers of Settings wait only for the swap.
    ServiceSettings read = ReadServiceSettings(UserConfigFile(), ProcessEnvironment);
    std::vector<std::string> reports = read.reports;
    SettingsInUse& inUse = InUse();
    const std::lock_guard guard(inUse.lock);
    inUse.settings = std::move(read);
    return reports;
}

}  // namespace tunelark
