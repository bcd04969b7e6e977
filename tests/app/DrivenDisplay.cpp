/*
 * Runs a private Xvfb server and drives it with xdotool child processes, for tests of the real
 * window. The constructor starts Xvfb and learns the display number it picked. Input and Click run
 * xdotool against that display and wait for it to exit. WaitUntil polls a condition with a
 * deadline.
 */
#include "tests/app/DrivenDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tunelark::test {

using namespace std::chrono_literals;

bool DrivenDisplay::Available() {
    return std::filesystem::exists("/usr/bin/Xvfb") && std::filesystem::exists("/usr/bin/xdotool");
}

DrivenDisplay::DrivenDisplay()
    : xvfb_(std::make_unique<ChildProcess>(
          std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24",
                                   "-nolisten", "tcp"},
          std::map<std::string, std::string>{})) {
    // With -displayfd 1, Xvfb writes the display number it chose to standard output; if no line
    // comes within 10 s, the name stays empty.
    if (const auto number = xvfb_->ReadLine(10s)) name_ = ":" + *number;
}

void DrivenDisplay::Input(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {"/usr/bin/xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess tool(command, {{"DISPLAY", name_}});
    EXPECT_EQ(tool.Wait(10s), 0) << arguments.front();
}

void DrivenDisplay::Click(int x, int y, const char* button) const {
    // Shifts by 50 each way to the window's top-left corner: Click(10, 20) moves the pointer to
    // 60, 70.
    Input({"mousemove", std::to_string(50 + x), std::to_string(50 + y), "click", button});
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is checked only after done() has said no, so a condition that turns true at
        // the deadline still yields true.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

}  // namespace tunelark::test
