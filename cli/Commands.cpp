#include "cli/Commands.h"

#include <string>

namespace tunelark::cli {

std::span<const Command> AllCommands() {
    static const Command commands[] = {
        {"download", "URL PATH [--threads N] [--no-continue]",
         "fetch URL into the file PATH (into a file the server names when PATH is a folder or "
         "ends with \"/\"), N parts at once (default 4); continues what an interrupted run "
         "into PATH kept, unless --no-continue",
         &RunDownload},
        {"download", "--input FILE [--max-active N] [--threads N]",
         "fetch every URL of FILE (one URL and an optional PATH a line, # comments), N at once "
         "(default: the [downloads] max_active setting)",
         &RunDownload},
        {"list", "", "the download list: state, bytes done/total and file, tab-separated",
         &RunList},
        {"resume", "[--max-active N]",
         "continue every unfinished download of the list that no running program has", &RunResume},
        {"search", "[--mv] KEYWORD",
         "search the music (or MV) catalogue; one result per line, columns tab-separated",
         &RunCatalogSearch},
        {"resolve-song", "LINK", "the media address of a song's page link", &RunResolveSong},
        {"resolve-mv", "LINK", "the video addresses of an MV's page link, one LABEL<TAB>URL a line",
         &RunResolveMv},
        {"get", "[--mv] KEYWORD INDEX [--quality LABEL] [--dir DIR] [--no-tags] [--no-continue]",
         "search, resolve and download result INDEX, named as the window names it and tagged "
         "with its artist and title (not with --no-tags); continues what an interrupted run "
         "kept, resolving a fresh address when the old one expired, unless --no-continue",
         &RunGet},
    };
    return commands;
}

std::optional<int32_t> ParseCount(const std::string& text, int32_t most) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != text.npos) {
        return std::nullopt;
    }
    const int32_t value = std::stoi(text);
    if (value < 1 || value > most) return std::nullopt;
    return value;
}

}  // namespace tunelark::cli
