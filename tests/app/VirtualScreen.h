#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/ChildProcess.h"

namespace tunelark::test {

// A private X server for a test (Xvfb, 800x600, no window manager), with input as a user gives
// it (xdotool, through the server's test extension). Stopped when it goes.
class VirtualScreen final {
public:
    VirtualScreen();

    // Whether Xvfb and xdotool are there (the tests skip without them), and whether the server
    // started (a failure when they are there).
    [[nodiscard]] bool Installed() const { return installed_; }
    [[nodiscard]] bool Ready() const { return !display_.empty(); }
    [[nodiscard]] const std::string& Display() const { return display_; }

    // Starts openbox, as a desktop runs a window manager, and waits until it manages the screen;
    // false when openbox or wmctrl is not there.
    bool StartWindowManager();
    void Input(const std::vector<std::string>& arguments) const;
    // Places are the main window's (left 50, top 50, no frame without a window manager) plus the
    // controls' places on its tab control.
    void Click(int x, int y, const char* button = "1") const;
    // "搜索" with the window's keyword, then the first result row's menu and its item `item`
    // (0: "在线试听" / "解析下载地址", 1: "立即下载").
    void SearchAndChooseFirstRow(int item) const;

private:
    std::unique_ptr<ChildProcess> server_;
    bool installed_ = false;
    std::string display_;
    std::unique_ptr<ChildProcess> windowManager_;
};

// Polls `done` every 20 ms; false when it is still false after `limit`.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// What the program needs to run against the services at `base`, saving under `drive` (its
// settings and state too), without a session bus.
[[nodiscard]] std::map<std::string, std::string> ProgramEnvironment(const std::string& display,
                                                                    const std::string& base,
                                                                    const std::string& drive);

}  // namespace tunelark::test
