/*
 * Starts and drives a private Xvfb display for end-to-end tests. The constructor launches Xvfb
 * with -displayfd 1, so the server writes its display number to its output, and that number
 * becomes display_; an empty display_ makes Ready false. The window manager and the xdotool input
 * both run as child processes with DISPLAY set to that value, so they depend on the constructor
 * having read it. WaitUntil and ProgramEnvironment are free helpers for tests that launch the
 * program on that display.
 */
#include "tests/app/VirtualScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tunelark::test {

using namespace std::chrono_literals;

VirtualScreen::VirtualScreen() {
    installed_ =
        std::filesystem::exists("/usr/bin/Xvfb") && std::filesystem::exists("/usr/bin/xdotool");
    // Without the tools nothing is started and display_ stays empty.
    if (!installed_) return;
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24",
                                 "-nolisten", "tcp"},
        std::map<std::string, std::string>{});
    // If no line arrives within ten seconds, display_ stays empty and Ready reports false.
    if (const auto number = server_->ReadLine(10s)) display_ = ":" + *number;
}

bool VirtualScreen::StartWindowManager() {
    if (!std::filesystem::exists("/usr/bin/openbox") ||
        !std::filesystem::exists("/usr/bin/wmctrl")) {
        return false;
    }
    const std::map<std::string, std::string> environment{{"DISPLAY", display_}};
    // The exit status of wmctrl -m, given within five seconds, is the test for whether a window
    // manager runs on the display.
    const auto managed = [&] {
        ChildProcess query({"/usr/bin/wmctrl", "-m"}, environment);
        return query.Wait(5s) == 0;
    };
    // Once in a long while openbox ends before it manages the screen: it is started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        windowManager_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/openbox"}, environment);
        // Waits up to 30 s until openbox either manages the screen or has exited. The second call
        // to managed tells these apart, and an exit leads to the next of the three attempts.
        if (WaitUntil([&] { return managed() || windowManager_->Wait(0ms).has_value(); }, 30s) &&
            managed()) {
            return true;
        }
    }
    ADD_FAILURE() << "openbox did not come up";
    return true;
}

void VirtualScreen::Input(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {"/usr/bin/xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess tool(command, {{"DISPLAY", display_}});
    EXPECT_EQ(tool.Wait(10s), 0) << arguments.front();
}

void VirtualScreen::Click(int x, int y, const char* button) const {
    // Adds the window's 50,50 origin, so callers give positions inside the window; for example,
    // Click(640, 51) moves the pointer to 690,101.
    Input({"mousemove", std::to_string(50 + x), std::to_string(50 + y), "click", button});
}

void VirtualScreen::SearchAndChooseFirstRow(int item) const {
    Click(640, 51);                       // "搜索"
    std::this_thread::sleep_for(1500ms);  // the rows arrive and are shown
    Click(100, 55);
    // Button 3 is the right button, which opens the row's menu at the pointer.
    Click(100, 55, "3");
    std::this_thread::sleep_for(500ms);
    // Moves from the click point down into the menu, whose items are 22 pixels apart and start 10
    // pixels down; item 1 lands 32 pixels below the click.
    Input({"mousemove_relative", "--", "20", std::to_string(10 + 22 * item), "click", "1"});
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // done is checked before the deadline is, so even a zero limit checks it once.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::map<std::string, std::string> ProgramEnvironment(const std::string& display,
                                                      const std::string& base,
                                                      const std::string& drive) {
    // Points the music, MV and update services at the same base, and keeps settings and state
    // under drive.
    return {{"DISPLAY", display},
            {"QT_QPA_PLATFORM", "xcb"},
            {"TUNELARK_MUSIC_BASE", base},
            {"TUNELARK_MV_BASE", base},
            {"TUNELARK_UPDATE_BASE", base},
            {"TUNELARK_PROBE_URL", base + "/probe"},
            {"TUNELARK_DRIVE_ROOT", drive},
            {"XDG_CONFIG_HOME", drive + "/config"},
            {"XDG_STATE_HOME", drive + "/state"},
            // No session bus unless a test brings its own: the program then runs without one.
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + drive + "/no-session-bus"}};
}

}  // namespace tunelark::test
