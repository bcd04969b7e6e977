#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/DemoStandIn.h"
#include "app/DisplayPlatform.h"

namespace {

constexpr int kExitUsage = 2;

void PrintHelp() {
    std::printf(
        "Usage: tunelark [--demo]\n"
        "Find, play and download songs and music videos.\n"
        "\n"
        "Options:\n"
        "  --demo      start the bundled stand-in services on a free loopback port, point\n"
        "              every service at them and run the window; they stop when the window\n"
        "              closes\n"
        "  -h, --help  show this help and exit\n"
        "  --version   show the version and exit\n"
        "\n"
        "The service addresses and the drive root are read from\n"
        "$XDG_CONFIG_HOME/tunelark/tunelark.conf (default ~/.config/tunelark/tunelark.conf);\n"
        "the variables TUNELARK_MUSIC_BASE, TUNELARK_MV_BASE, TUNELARK_UPDATE_BASE,\n"
        "TUNELARK_PROBE_URL and TUNELARK_DRIVE_ROOT override it.\n"
        "On a desktop session bus, a second start shows the window that runs and ends.\n"
        "Qt's own options (-platform, -style, ...) are passed on to Qt.\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool demo = false;
    std::vector<char*> qtArguments = {argv[0]};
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
            demo = true;
        } else if (argument.starts_with("--")) {
            std::fprintf(stderr, "tunelark: unknown option %s (see tunelark --help)\n", argv[i]);
            return kExitUsage;
        } else {
            qtArguments.push_back(argv[i]);
        }
    }
    qtArguments.push_back(nullptr);

    tunelark::PreparePlatform();
    std::unique_ptr<tunelark::DemoStandIn> standIn;
    // Only once this process is the one to show the window: a second start starts nothing.
    const auto startStandIn = [demo, &standIn]() -> std::optional<int> {
        if (!demo) return std::nullopt;
        const auto program = tunelark::FindStandIn(TUNELARK_STANDIN_RELATIVE);
        std::string problem = "tunelark-standin is not installed beside tunelark";
        if (!program.empty()) standIn = tunelark::DemoStandIn::Start(program, problem);
        if (!standIn) {
            std::fprintf(stderr, "tunelark: --demo: %s\n", problem.c_str());
            return 1;
        }
        standIn->PointServicesHere();
        std::fprintf(stderr, "tunelark: demo services on %s\n", standIn->Base().c_str());
        return std::nullopt;
    };
    // Once, before any thread can make a request.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int status = tunelark::RunApplication(static_cast<int>(qtArguments.size() - 1),
                                                qtArguments.data(), startStandIn);
    curl_global_cleanup();
    return status;
}
