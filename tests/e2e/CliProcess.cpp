/*
 * Runs the CLI binary in a forked child with optional file-size and user limits, capturing stderr
 * and stdout in unlinked temporary files. The parent polls for the child's exit and kills it after
 * a time limit or when killWhen says so. It then rewinds both files and returns the exit status
 * with both texts.
 */
#include "CliProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tunelark::test {
namespace {

// A child still running after this long is killed, and its status reads as −1.
constexpr auto kRunLimit = std::chrono::seconds(60);

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof(buffer))) > 0) {
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// In the child: only async-signal-safe calls until exec.
[[noreturn]] void BecomeCli(std::vector<char*>& argv, const CliLimits& limits, int errorFd,
                            int outputFd) {
    ::dup2(errorFd, STDERR_FILENO);
    ::dup2(outputFd, STDOUT_FILENO);
    // Ignoring SIGXFSZ makes writes past the limit fail with EFBIG instead of killing the CLI.
    if (limits.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
        const rlimit limit{static_cast<rlim_t>(*limits.fileSizeLimit),
                           static_cast<rlim_t>(*limits.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    // setgid comes first because after setuid drops privileges it would be refused; exit 126 tells
    // a setup failure apart from exec's 127.
    if (limits.user && (::setgid(*limits.user) != 0 || ::setuid(*limits.user) != 0)) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& arguments, CliLimits limits) {
    std::vector<std::string> all = {TUNELARK_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers point into all, which must stay alive and unchanged until execv; the trailing
    // null ends the array as execv requires.
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // stderr and stdout go to unlinked files, so a child of another user can still write them.
    char name[] = "/tmp/tunelark-cli-errXXXXXX";
    const int errorFd = ::mkstemp(name);
    // On failure a default CliResult comes back without running anything.
    if (errorFd < 0) return {};
    ::unlink(name);
    char outputName[] = "/tmp/tunelark-cli-outXXXXXX";
    const int outputFd = ::mkstemp(outputName);
    if (outputFd < 0) {
        ::close(errorFd);
        return {};
    }
    ::unlink(outputName);
    CliResult result;
    const pid_t child = ::fork();
    if (child == 0) BecomeCli(argv, limits, errorFd, outputFd);
    if (child > 0) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
        // Polls every 10 ms so the deadline and killWhen are checked while the child runs.
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline ||
                (limits.killWhen && limits.killWhen())) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A child ended by a signal, including the kill above, reports −1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::lseek(errorFd, 0, SEEK_SET);
    result.messages = ReadAll(errorFd);
    ::close(errorFd);
    ::lseek(outputFd, 0, SEEK_SET);
    result.output = ReadAll(outputFd);
    ::close(outputFd);
    return result;
}

}  // namespace tunelark::test
