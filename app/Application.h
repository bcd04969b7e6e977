#pragma once

#include <functional>
#include <optional>

namespace tunelark {

// Runs before the window is made, once this process knows it is the one to run it; a status
// ends the program with it.
using BeforeWindow = std::function<std::optional<int>()>;

// The program: the application object; on a session bus, a second start hands over to the
// instance that runs and ends; then the process-wide state, the window and its message loop,
// and the orderly clean-up. Returns the exit status.
[[nodiscard]] int RunApplication(int argc, char** argv, const BeforeWindow& beforeWindow = {});

}  // namespace tunelark
