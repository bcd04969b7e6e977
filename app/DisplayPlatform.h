#pragma once

#include <optional>
#include <string>

#include "platform/ServiceConfig.h"

namespace tunelark {

// The players embed their video in X11 windows, so the window wants the xcb platform.
struct PlatformChoice {
    std::optional<std::string> set;  // the QT_QPA_PLATFORM to set, when one must be
    bool videoNeedsX11 = false;      // the window will come up where video cannot be shown
};

// On a Wayland session with XWayland (WAYLAND_DISPLAY and DISPLAY set) and no QT_QPA_PLATFORM
// of the user's, xcb. A QT_QPA_PLATFORM the user set is left alone.
[[nodiscard]] PlatformChoice ChoosePlatform(const EnvironmentLookup& environment);

// Applies ChoosePlatform to this process before the application object is made, and says once
// on stderr when video will not be shown.
void PreparePlatform();

}  // namespace tunelark
