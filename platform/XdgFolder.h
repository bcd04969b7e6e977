#pragma once

#include <filesystem>

#include "platform/ServiceConfig.h"

namespace tunelark {

// The XDG base folders this program keeps files in.
enum class XdgBase { Config, State };

// $XDG_CONFIG_HOME or $XDG_STATE_HOME as `environment` gives it (only an absolute path: a
// relative one would move with the working folder), else ~/.config or ~/.local/state, else that
// folder under the working folder when there is no $HOME.
[[nodiscard]] std::filesystem::path XdgBaseFolder(XdgBase base,
                                                  const EnvironmentLookup& environment);

}  // namespace tunelark
