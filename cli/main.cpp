// tunelark-cli: the system's flows from a terminal. Texts on the terminal are UTF-8.
#include <curl/curl.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "media/LoadedCheck.h"

namespace {

// The %.*s fields take explicit lengths, so name, usage and summary need not end in a null
// character.
void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: tunelark-cli COMMAND ARGUMENTS...\n"
                 "Search, resolve and download songs and music videos from a terminal.\n\n"
                 "Commands:\n");
    for (const auto& command : tunelark::cli::AllCommands()) {
        std::fprintf(out, "  %.*s %.*s\n      %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.usage.size()),
                     command.usage.data(), static_cast<int>(command.summary.size()),
                     command.summary.data());
    }
    std::fprintf(out,
                 "\nOptions:\n"
                 "  -h, --help  show this help and exit\n"
                 "  --version   show the version and exit\n"
                 "\nExit status: 0 done; 1 failed (search and get: no hits); 2 a usage error,\n"
                 "or (search and get) the service cannot be reached: the message says\n"
                 "\"cannot reach ADDRESS: REASON\", naming a proxy that refused.\n"
                 "\nThe settings (services, folders, downloads, proxy) are read from\n"
                 "$XDG_CONFIG_HOME/tunelark/tunelark.conf and the TUNELARK_* variables, as for\n"
                 "the window (see tunelark --help); tunelark-cli config shows them.\n");
}

// libcurl's global state, set up once before any thread starts.
struct CurlGlobal {
    // Only built once a known command is about to run; cleanup follows when that command returns.
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    // Drops the program's own name, so words[0] is the command.
    const std::vector<std::string> words(argv + 1, argv + argc);
    // With no arguments the usage goes to stderr with a usage error; -h or --help prints it to
    // stdout and succeeds.
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        PrintUsage(words.empty() ? stderr : stdout);
        return words.empty() ? tunelark::cli::kExitUsage : tunelark::cli::kExitOk;
    }
    if (words[0] == "--version") {
        std::printf("tunelark-cli %s\n", TUNELARK_VERSION);
        return tunelark::cli::kExitOk;
    }
    // The first command whose name matches runs, and the words after its name become its
    // arguments.
    for (const auto& command : tunelark::cli::AllCommands()) {
        if (command.name != words[0]) continue;
        // Lives until run returns, keeping libcurl's global state in place for the whole command.
        CurlGlobal curl;
        // The check of a saved file says in words what is wrong with it.
        tunelark::QuietMediaCheck();
        std::optional<tunelark::MediaCheckPreload> preload;
        // The preload is made only for commands that save files, and it lives as long as the
        // command runs.
        if (command.savesFiles) preload.emplace();
        return command.run(std::vector<std::string>(words.begin() + 1, words.end()));
    }
    // Reached only when no command's name matched the first word.
    std::fprintf(stderr, "tunelark-cli: unknown command \"%s\"\n\n", words[0].c_str());
    PrintUsage(stderr);
    return tunelark::cli::kExitUsage;
}
