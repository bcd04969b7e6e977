#pragma once

#include <memory>
#include <string>

#include "tests/app/ChildProcess.h"

namespace tunelark::test {

// A session bus of the test's own (dbus-daemon --session), stopped when it goes.
class PrivateBus final {
public:
    PrivateBus();

    // Whether dbus-daemon is there (the tests skip without it), and whether it started (a
    // failure when it is there).
    [[nodiscard]] static bool Installed();
    [[nodiscard]] bool Ready() const { return !address_.empty(); }
    [[nodiscard]] const std::string& Address() const { return address_; }
    // Ends the bus now, as when a session's bus goes away under its programs.
    void Stop();

private:
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_;
};

}  // namespace tunelark::test
