// tunelark-standin: the outside services that Tunelark talks to, served on loopback.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#include "standin/StandInServer.h"
#include "text/AsciiText.h"

namespace {

using tunelark::standin::StandInOptions;
using tunelark::standin::StandInServer;

// Printed to stderr whenever parsing fails, including for an unknown option or an option that is
// missing its value.
constexpr const char* kUsage =
    "usage: tunelark-standin [--port N] [--host 127.0.0.1|::1|localhost] [--media-dir DIR]\n"
    "                        [--update-version V] [--log] [--prepare-media]\n"
    "  --port N            port to listen on (default 18480; 0 picks a free one)\n"
    "  --media-dir DIR     where generated media are kept (default ~/.cache/tunelark-standin)\n"
    "  --update-version V  the version the update document names (default 1.0.0)\n"
    "  --log               print each request line and its headers to stderr\n"
    "  --prepare-media     make every media file with ffmpeg, then exit\n";

// Server options plus whether to only make the media files and exit.
struct CommandLine {
    StandInOptions options;
    bool prepareMedia = false;
};

// Walks the arguments once. An unknown option, a valued option placed last, or a port the parser
// rejects makes the whole parse fail. A repeated option overrides its earlier values.
std::optional<CommandLine> Parse(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Tested before argv[++i] is read, so "--port" as the last argument falls to the error
        // branch instead of reading past argv.
        const bool hasValue = i + 1 < argc;
        if (argument == "--log") {
            line.options.log = true;
        } else if (argument == "--prepare-media") {
            line.prepareMedia = true;
        } else if (argument == "--port" && hasValue) {
            const auto port = tunelark::DecimalNumber(argv[++i], 0, 65535);
            if (!port) return std::nullopt;
            line.options.port = static_cast<int>(*port);
        } else if (argument == "--host" && hasValue) {
            line.options.host = argv[++i];
        } else if (argument == "--media-dir" && hasValue) {
            line.options.mediaFolder = argv[++i];
        } else if (argument == "--update-version" && hasValue) {
            line.options.updateVersion = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return line;
}

// Stops the server on SIGINT, SIGTERM or SIGHUP; the signals are blocked in every thread and
// taken here, so nothing runs in a signal handler.
sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    return signals;
}

int Serve(StandInServer& server, const std::string& host, int port) {
    const std::string shown = host == "::1" ? "[::1]" : "127.0.0.1";
    std::printf("listening on http://%s:%d\n", shown.c_str(), port);
    std::fflush(stdout);
    const sigset_t signals = StopSignals();
    // Waits for one of the blocked stop signals and then stops the server, which makes Run below
    // return.
    std::thread stopper([&server, signals] {
        int signal = 0;
        // This works only because main blocked these signals before any thread was created, so
        // this thread inherits the mask and receives them here.
        sigwait(&signals, &signal);
        server.Stop();
    });
    const bool served = server.Run();
    // A second Stop covers the case where Run returned on its own, before any signal arrived.
    server.Stop();
    // SIGTERM belongs to the waited set, so sigwait returns and join below cannot hang waiting for
    // a real signal.
    pthread_kill(stopper.native_handle(), SIGTERM);  // wakes the stopper if no signal came
    stopper.join();
    return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto line = Parse(argc, argv);
    if (!line) {
        std::fputs(kUsage, stderr);
        // Exit status 2 marks a usage error, kept apart from 1 for failures while running.
        return 2;
    }
    const sigset_t signals = StopSignals();
    // Blocked before the server or any thread exists, so every thread inherits the mask and only
    // the stopper's sigwait takes these signals.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a client or reader that goes away is not our end
    StandInServer server(line->options);
    if (line->prepareMedia) {
        // This mode never binds or serves; the exit status follows what PrepareAll reports.
        const bool made = server.Media().PrepareAll();
        std::printf("media in %s\n", server.Media().Folder().c_str());
        return made ? 0 : 1;
    }
    // Bind returns the port actually in use, which differs from the requested one when port 0 asks
    // for a free port. That returned port is what gets printed.
    const auto port = server.Bind();
    if (!port) {
        std::fprintf(stderr, "tunelark-standin: cannot listen on %s port %d (loopback only)\n",
                     line->options.host.c_str(), line->options.port);
        return 1;
    }
    return Serve(server, line->options.host == "localhost" ? "127.0.0.1" : line->options.host,
                 *port);
}
