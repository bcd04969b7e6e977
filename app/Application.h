#pragma once

#include <functional>

#include "platform/Failure.h"

namespace tunelark {

struct ApplicationOptions {
    bool demo = false;          // run against the bundled stand-in (started by startDemo)
    bool settingsOnly = false;  // only the settings dialog, then end
    // Starts the bundled stand-in and points every service at it; why not when it did not.
    std::function<StepFailure()> startDemo;
};

// The program: the application object; on a session bus, a second start hands over to the
// instance that runs and ends; then the process-wide state, the window and its message loop,
// and the orderly clean-up. Returns the exit status.
[[nodiscard]] int RunApplication(int argc, char** argv, const ApplicationOptions& options);

}  // namespace tunelark
