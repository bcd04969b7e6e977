/*
 * Holds the table of subcommands with their usage and summary texts and run functions, plus
 * helpers the subcommands share. These report an unreachable service and parse a bounded count
 * option. Both "download" rows run RunDownload, which hands "--input" to the batch path.
 */
#include "cli/Commands.h"

#include <cstdio>
#include <string>

namespace tunelark::cli {

std::span<const Command> AllCommands() {
    // Only "resume" and "get" set savesFiles, so only they load the check's module at once.
    static const Command commands[] = {
        {"download", "URL PATH [--threads N] [--no-continue]",
         "fetch URL into the file PATH (into a file the server names when PATH is a folder or "
         "ends with \"/\"), N parts at once (default 4); continues what an interrupted run "
         "into PATH kept, unless --no-continue",
         &RunDownload, false},
        {"download", "--input FILE [--max-active N] [--threads N]",
         "fetch every URL of FILE (one URL and an optional PATH a line, # comments), N at once "
         "(default: the [downloads] max_active setting)",
         &RunDownload, false},
        {"list", "", "the download list: state, bytes done/total and file, tab-separated", &RunList,
         false},
        {"resume", "[--max-active N]",
         "continue every unfinished download of the list that no running program has", &RunResume,
         true},
        {"search", "[--mv] KEYWORD",
         "search the music (or MV) catalogue; one result per line, columns tab-separated;\n"
         "      exit status 1 when there are no hits, 2 when the service cannot be reached",
         &RunCatalogSearch, false},
        {"resolve-song", "LINK", "the media address of a song's page link", &RunResolveSong, false},
        {"resolve-mv", "LINK", "the video addresses of an MV's page link, one LABEL<TAB>URL a line",
         &RunResolveMv, false},
        {"get",
         "[--mv] KEYWORD ITEMS [--quality LABEL] [--dir DIR] [--no-tags] [--no-continue]\n"
         "      [--no-playlist]",
         "search, resolve and download result ITEMS (a number, 1-5,8 or all), named as the "
         "window names them and tagged with their artist and title (not with --no-tags);\n"
         "      several go as a batch: address requests spaced by [downloads] resolve_interval, "
         "files complete here skipped,\n"
         "      a playlist KEYWORD.m3u8 in list order (not with --no-playlist); continues what an "
         "interrupted run kept,\n"
         "      resolving a fresh address when the old one expired, unless --no-continue; exit "
         "status 2 when the service\n"
         "      cannot be reached or ITEMS names no result",
         &RunGet, true},
        {"config", "[set KEY VALUE]",
         "each setting, its value and where it came from (file:line, variable or built-in);\n"
         "      set checks VALUE and saves it in the settings file, as the window's settings do",
         &RunConfig, false},
    };
    // The array is static, so the returned span stays valid for the whole process.
    return commands;
}

int ReportUnreachable(const std::string& address, const std::string& reason) {
    std::fprintf(stderr, "tunelark-cli: cannot reach %s: %s\n", address.c_str(), reason.c_str());
    // kExitUnreachable shares the value 2 with kExitUsage; scripts tell them apart only by the
    // message.
    return kExitUnreachable;
}

std::optional<int32_t> ParseCount(const std::string& text, int32_t most) {
    // Six digits at most keep std::stoi within int; signs, blanks and other characters are refused
    // before it runs.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != text.npos) {
        return std::nullopt;
    }
    const int32_t value = std::stoi(text);
    // Examples with most 64: "8" gives 8, "007" gives 7, "0" and "65" give nullopt.
    if (value < 1 || value > most) return std::nullopt;
    return value;
}

}  // namespace tunelark::cli
