/*
 * Picks the Qt platform plugin from the environment before the application object exists. It
 * prefers xcb, because video is embedded in X11 windows, and warns once when video cannot show.
 */
#include "app/DisplayPlatform.h"

#include <cstdio>
#include <cstdlib>

namespace tunelark {

PlatformChoice ChoosePlatform(const EnvironmentLookup& environment) {
    const bool x11 = environment("DISPLAY").has_value();
    if (const auto given = environment("QT_QPA_PLATFORM")) {
        // The user's choice stands. Video is flagged when that choice is not xcb-based or DISPLAY
        // is missing; for example, QT_QPA_PLATFORM=wayland gives true.
        return {.set = std::nullopt, .videoNeedsX11 = !given->starts_with("xcb") || !x11};
    }
    if (x11) {
        // Qt may prefer its Wayland plugin on a Wayland session; ask for X11 explicitly.
        return {.set = environment("WAYLAND_DISPLAY") ? std::optional<std::string>("xcb")
                                                      : std::nullopt,
                .videoNeedsX11 = false};
    }
    // No DISPLAY and no choice: Qt picks its own plugin, and videos play without a picture.
    return {.set = std::nullopt, .videoNeedsX11 = true};
}

void PreparePlatform() {
    const PlatformChoice choice = ChoosePlatform(ProcessEnvironment);
    // set is filled only when QT_QPA_PLATFORM was absent, so a user's value is never overwritten.
    if (choice.set) setenv("QT_QPA_PLATFORM", choice.set->c_str(), 1);
    if (choice.videoNeedsX11) {
        std::fprintf(stderr,
                     "tunelark: videos need X11 or XWayland (DISPLAY and the xcb platform); "
                     "without them MVs play without a picture. Songs, searches and downloads "
                     "work as usual.\n");
    }
}

}  // namespace tunelark
