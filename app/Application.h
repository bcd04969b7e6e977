#pragma once

#include <functional>
#include <string>

namespace tunelark {

struct ApplicationOptions {
    bool demo = false;          // the services already point at the bundled stand-in
    bool settingsOnly = false;  // only the settings dialog, then end
    // Starts the bundled stand-in and points every service at it; "" or the problem.
    std::function<std::string()> startDemo;
};

// The program: the application object, the process-wide state, the window and its message
// loop, then the orderly clean-up. Returns the exit status.
[[nodiscard]] int RunApplication(int argc, char** argv, const ApplicationOptions& options);

}  // namespace tunelark
