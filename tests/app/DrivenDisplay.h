#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/ChildProcess.h"

namespace tunelark::test {

// A virtual X server of its own for a test that drives the real window, and input as a user
// gives it, through the server's test extension (xdotool).
class DrivenDisplay final {
public:
    // Whether Xvfb and xdotool are installed; a test without them skips.
    [[nodiscard]] static bool Available();

    // Starts Xvfb; Name() is empty when it did not start.
    DrivenDisplay();

    [[nodiscard]] const std::string& Name() const { return name_; }
    // xdotool with the arguments.
    void Input(const std::vector<std::string>& arguments) const;
    // A click at a place of the window (left 50, top 50, no frame without a window manager):
    // the controls' places on the tab control.
    void Click(int x, int y, const char* button = "1") const;

private:
    std::unique_ptr<ChildProcess> xvfb_;
    std::string name_;
};

// Asks `done` every 20 ms until it says yes (true) or `limit` has passed (false).
[[nodiscard]] bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace tunelark::test
