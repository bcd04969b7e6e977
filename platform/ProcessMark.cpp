#include "platform/ProcessMark.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

namespace tunelark {
namespace {

struct ProcessStat {
    bool zombie = false;
    int64_t started = 0;
};

// Fields 3 (state) and 22 (start time in clock ticks since boot) of /proc/<pid>/stat. The
// command name (field 2) may hold spaces and parentheses, so the count starts after its last ")".
ProcessStat ReadStat(int64_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return {};
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    std::string field;
    if (!(fields >> state)) return {};
    for (int i = 4; i <= 22; ++i) {
        if (!(fields >> field)) return {};
    }
    try {
        return {state == "Z", std::stoll(field)};
    } catch (const std::logic_error&) {
        return {state == "Z", 0};
    }
}

}  // namespace

ProcessMark ThisProcess() {
    const int64_t pid = getpid();
    return {pid, ReadStat(pid).started};
}

bool IsRunning(const ProcessMark& mark) {
    if (mark.pid <= 0) return false;
    if (kill(static_cast<pid_t>(mark.pid), 0) != 0 && errno != EPERM) return false;
    // A killed process that its parent has not yet waited for is gone all the same.
    const ProcessStat stat = ReadStat(mark.pid);
    if (stat.zombie) return false;
    return mark.started == 0 || stat.started == 0 || stat.started == mark.started;
}

}  // namespace tunelark
