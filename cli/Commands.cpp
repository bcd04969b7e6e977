#include "cli/Commands.h"

#include <cstdio>

namespace tunelark::cli {

std::span<const Command> AllCommands() {
    static const Command commands[] = {
        {"download", "URL PATH [--threads N]",
         "fetch URL into the file PATH (into a file the server names when PATH is a folder or "
         "ends with \"/\"), N parts at once (default 4)",
         &RunDownload},
        {"search", "[--mv] KEYWORD",
         "search the music (or MV) catalogue; one result per line, columns tab-separated;\n"
         "      exit status 1 when there are no hits, 2 when the service cannot be reached",
         &RunCatalogSearch},
        {"resolve-song", "LINK", "the media address of a song's page link", &RunResolveSong},
        {"resolve-mv", "LINK", "the video addresses of an MV's page link, one LABEL<TAB>URL a line",
         &RunResolveMv},
        {"get", "[--mv] KEYWORD INDEX [--quality LABEL] [--dir DIR]",
         "search, resolve and download result INDEX, named as the window names it; exit\n"
         "      status 2 when the service cannot be reached",
         &RunGet},
        {"config", "[set KEY VALUE]",
         "each setting, its value and where it came from (file:line, variable or built-in);\n"
         "      set checks VALUE and saves it in the settings file, as the window's settings do",
         &RunConfig},
    };
    return commands;
}

int ReportUnreachable(const std::string& address, const std::string& reason) {
    std::fprintf(stderr, "tunelark-cli: cannot reach %s: %s\n", address.c_str(), reason.c_str());
    return kExitUnreachable;
}

}  // namespace tunelark::cli
