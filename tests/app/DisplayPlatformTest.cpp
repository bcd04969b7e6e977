/*
 * Checks ChoosePlatform against six sessions, each given as a table of environment variables that
 * it reads through a lookup callback. Each case expects a platform value to set, or none, and
 * whether video needs X11. Only Wayland with XWayland and no user choice gets "xcb".
 */
#include <gtest/gtest.h>

#include <map>

#include "app/DisplayPlatform.h"

namespace tunelark {
namespace {

// Which platform the window asks Qt for, from the session's variables.
TEST(DisplayPlatform, XcbOnWaylandWithXWaylandAndTheUsersChoiceLeftAlone) {
    // Each case has a label for failure messages, the variables present, the expected platform
    // value (nullopt means leave it alone), and the expected video flag.
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        std::optional<std::string> set;
        bool videoNeedsX11;
    } cases[] = {
        {"Wayland with XWayland",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         "xcb",
         false},
        {"X11 session", {{"DISPLAY", ":0"}}, std::nullopt, false},
        {"user's choice",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}},
         std::nullopt,
         true},
        {"user's xcb", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "xcb"}}, std::nullopt, false},
        {"Wayland only", {{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt, true},
        {"nothing", {}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const PlatformChoice choice =
            ChoosePlatform([&](const char* name) -> std::optional<std::string> {
                // A variable missing from the case's map reads as unset (nullopt), not as an empty
                // string.
                const auto found = c.environment.find(name);
                if (found == c.environment.end()) return std::nullopt;
                return found->second;
            });
        EXPECT_EQ(choice.set, c.set) << c.name;
        EXPECT_EQ(choice.videoNeedsX11, c.videoNeedsX11) << c.name;
    }
}

}  // namespace
}  // namespace tunelark
