/*
 * Runs a private D-Bus session daemon for a test, taking its bus address from the daemon's first
 * output line, and kills it on Stop.
 */
#include "tests/app/PrivateBus.h"

#include <signal.h>

#include <chrono>
#include <filesystem>

namespace tunelark::test {

using namespace std::chrono_literals;

bool PrivateBus::Installed() {
    return std::filesystem::exists("/usr/bin/dbus-daemon");
}

PrivateBus::PrivateBus() {
    if (!Installed()) return;
    daemon_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session",
                                                                "--nofork", "--print-address=1"},
                                       std::map<std::string, std::string>{});
    // If no line arrives within 10 seconds, the address stays empty and Ready() is false.
    if (const auto line = daemon_->ReadLine(10s)) address_ = *line;
}

void PrivateBus::Stop() {
    if (!daemon_) return;
    // SIGKILL ends the bus abruptly; the wait reaps the child and its result is ignored.
    daemon_->Signal(SIGKILL);
    (void)daemon_->Wait(5s);
}

}  // namespace tunelark::test
