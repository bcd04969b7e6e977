#include "app/DemoStandIn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/ServiceConfig.h"

namespace tunelark {
namespace {

using namespace std::chrono_literals;

// Making the demo media with ffmpeg happens later, on first use; the line comes at once.
constexpr auto kStartLimit = 15s;
constexpr auto kStopLimit = 3s;
constexpr const char* kListening = "listening on ";

// The first line the child writes, or "" when it ends or `kStartLimit` passes first.
std::string FirstLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) return {};
        pollfd watch{fd, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return {};
        line.append(buffer, static_cast<size_t>(got));
    }
    return line.substr(0, line.find('\n'));
}

// Between fork and exec only async-signal-safe calls: the window's threads may hold the heap's
// lock at the fork, so the child must not allocate.
[[noreturn]] void RunChild(const char* path, int output) {
    // The stand-in must not outlive the window, however the window ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(output, STDOUT_FILENO);
    execl(path, path, "--port", "0", "--host", "127.0.0.1", static_cast<char*>(nullptr));
    _exit(127);
}

bool WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        if (waitpid(pid, nullptr, WNOHANG) != 0) return true;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace

OrFailure<std::unique_ptr<DemoStandIn>> DemoStandIn::Start(const std::filesystem::path& program) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return Failure::Failed("cannot make a pipe");
    const std::string path = program.string();
    const pid_t pid = fork();
    if (pid == 0) RunChild(path.c_str(), pipeEnds[1]);
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return Failure::Failed("cannot start " + program.string());
    }
    const std::string line = FirstLine(pipeEnds[0]);
    close(pipeEnds[0]);
    auto standIn = std::make_unique<DemoStandIn>(Key(), pid);
    if (!line.starts_with(kListening)) {
        // Its destructor stops and reaps it.
        return Failure::Failed(program.string() + " did not start" +
                               (line.empty() ? "" : ": " + line));
    }
    standIn->base_ = line.substr(std::string_view(kListening).size());
    return standIn;
}

DemoStandIn::~DemoStandIn() {
    kill(pid_, SIGTERM);
    if (WaitFor(pid_, kStopLimit)) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

void DemoStandIn::PointServicesHere() const {
    SetProcessVariable("TUNELARK_MUSIC_BASE", base_);
    SetProcessVariable("TUNELARK_MV_BASE", base_);
    SetProcessVariable("TUNELARK_UPDATE_BASE", base_);
    SetProcessVariable("TUNELARK_PROBE_URL", base_ + "/probe");
    (void)ReloadSettings();
}

std::filesystem::path FindStandIn(const std::filesystem::path& relative) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path folder = self.parent_path();
    for (const auto& candidate : {folder / relative, folder / "../standin/tunelark-standin"}) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal();
    }
    return {};
}

}  // namespace tunelark
