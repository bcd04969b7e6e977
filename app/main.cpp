#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/DemoStandIn.h"
#include "app/DisplayPlatform.h"

namespace {

constexpr int kExitUsage = 2;

void PrintHelp() {
    std::printf(
        "Usage: tunelark [--demo | --settings]\n"
        "Find, play and download songs and music videos.\n"
        "\n"
        "Options:\n"
        "  --demo      start the bundled stand-in services on a free loopback port, point\n"
        "              every service at them and run the window; they stop when the window\n"
        "              closes; the title says 演示模式\n"
        "  --settings  only the settings window (service addresses, music folder, downloads,\n"
        "              proxy), then exit\n"
        "  -h, --help  show this help and exit\n"
        "  --version   show the version and exit\n"
        "\n"
        "The settings are read from $XDG_CONFIG_HOME/tunelark/tunelark.conf (default\n"
        "~/.config/tunelark/tunelark.conf) and saved there by the settings window; the\n"
        "variables TUNELARK_MUSIC_BASE, TUNELARK_MV_BASE, TUNELARK_UPDATE_BASE,\n"
        "TUNELARK_PROBE_URL, TUNELARK_DRIVE_ROOT, TUNELARK_MAX_ACTIVE, TUNELARK_TAGS,\n"
        "TUNELARK_PROXY_MODE, TUNELARK_PROXY, TUNELARK_PROXY_USER and\n"
        "TUNELARK_PROXY_PASSWORD override it (tunelark-cli config shows them all).\n"
        "When no service is set and none answers, the window asks for the settings or\n"
        "the demonstration instead of saying the computer is offline.\n"
        "On a desktop session bus, a second start shows the window that runs and ends.\n"
        "Qt's own options (-platform, -style, ...) are passed on to Qt.\n");
}

}  // namespace

int main(int argc, char** argv) {
    tunelark::ApplicationOptions options;
    // argv[0] stays first, as Qt takes it as the program name.
    std::vector<char*> qtArguments = {argv[0]};
    // Arguments are checked in order: "--demo --help" prints help and exits 0, while "--bogus
    // --help" exits 2 before help is reached.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            PrintHelp();
            return 0;
        }
        if (argument == "--version") {
            std::printf("tunelark %s\n", TUNELARK_VERSION);
            return 0;
        }
        if (argument == "--demo") {
            options.demo = true;
        } else if (argument == "--settings") {
            options.settingsOnly = true;
        } else if (argument.starts_with("--")) {
            std::fprintf(stderr, "tunelark: unknown option %s (see tunelark --help)\n", argv[i]);
            return kExitUsage;
        } else {
            qtArguments.push_back(argv[i]);
        }
    }
    // The count given to RunApplication excludes this terminating null, so argv[argc] is null as
    // the argv convention requires.
    qtArguments.push_back(nullptr);

    tunelark::PreparePlatform();
    // Lives until the window has closed; the first start's 演示模式 may start it too.
    std::unique_ptr<tunelark::DemoStandIn> standIn;
    options.startDemo = [&standIn]() -> tunelark::StepFailure {
        const auto program = tunelark::FindStandIn(TUNELARK_STANDIN_RELATIVE);
        if (program.empty()) {
            return tunelark::Failure::Failed("tunelark-standin is not installed beside tunelark");
        }
        auto started = tunelark::DemoStandIn::Start(program);
        if (auto* problem = std::get_if<tunelark::Failure>(&started)) return std::move(*problem);
        standIn = std::get<std::unique_ptr<tunelark::DemoStandIn>>(std::move(started));
        standIn->PointServicesHere();
        std::fprintf(stderr, "tunelark: demo services on %s\n", standIn->Base().c_str());
        return std::nullopt;
    };
    // Once, before any thread can make a request.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int status = tunelark::RunApplication(static_cast<int>(qtArguments.size() - 1),
                                                qtArguments.data(), options);
    curl_global_cleanup();
    return status;
}
