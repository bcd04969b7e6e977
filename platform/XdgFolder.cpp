#include "platform/XdgFolder.h"

namespace tunelark {

// Picks the config or state base folder: the XDG variable when it holds an absolute path, else a
// fixed folder under $HOME, else the same folder under the working folder.
std::filesystem::path XdgBaseFolder(XdgBase base, const EnvironmentLookup& environment) {
    const bool config = base == XdgBase::Config;
    if (const auto set = environment(config ? "XDG_CONFIG_HOME" : "XDG_STATE_HOME");
        set && set->starts_with('/')) {
        return *set;
    }
    const std::filesystem::path below =
        config ? std::filesystem::path(".config") : std::filesystem::path(".local") / "state";
    if (const auto home = environment("HOME")) return std::filesystem::path(*home) / below;
    return std::filesystem::current_path() / below;
}

}  // namespace tunelark
