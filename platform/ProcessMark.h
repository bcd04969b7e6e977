#pragma once

#include <cstdint>

namespace tunelark {

// A running process, told apart from a later one that reuses its number by when it started.
// Lets two programs that share state on disk see whether the other is still there.
struct ProcessMark {
    int64_t pid = 0;
    int64_t started = 0;  // the system's start mark for the process; 0 when unknown

    friend bool operator==(const ProcessMark&, const ProcessMark&) = default;
};

// This process.
[[nodiscard]] ProcessMark ThisProcess();

// Whether the marked process still runs (a pid of 0 never does). When the start mark is known
// and differs, the number now belongs to another process and the marked one is gone.
[[nodiscard]] bool IsRunning(const ProcessMark& mark);

}  // namespace tunelark
