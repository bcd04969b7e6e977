#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tunelark::cli {

// One subcommand: `tunelark-cli <name> <arguments...>`. Its run function gets the arguments
// after the name and returns the process's exit status. To add one, write <Name>Command.cpp
// with its run function, declare it below and add its row in Commands.cpp.
struct Command {
    std::string_view name;
    std::string_view usage;  // the arguments, as the help shows them
    std::string_view summary;
    int (*run)(const std::vector<std::string>& arguments);
    // Checks what it saves from the start (a batch): the check's module is loaded at once, on a
    // thread of its own, beside the first requests. A single download loads it once its
    // transfer runs (DownloadToFile).
    bool savesFiles;
};

[[nodiscard]] std::span<const Command> AllCommands();

// Exit statuses shared by the subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// search and get: the service could not be reached (kExitFailed: it had no hits).
inline constexpr int kExitUnreachable = 2;
inline constexpr int kExitInterrupted = 130;

// Prints "cannot reach ADDRESS: REASON" and returns kExitUnreachable.
int ReportUnreachable(const std::string& address, const std::string& reason);
// Parts of one download fetched at once, at the most.
inline constexpr int32_t kMostThreads = 64;

// A whole number from 1 to `most`, as an option's value; nullopt for anything else.
[[nodiscard]] std::optional<int32_t> ParseCount(const std::string& text, int32_t most);

int RunDownload(const std::vector<std::string>& arguments);
int RunBatchDownload(const std::vector<std::string>& arguments);
int RunList(const std::vector<std::string>& arguments);
int RunResume(const std::vector<std::string>& arguments);
int RunCatalogSearch(const std::vector<std::string>& arguments);
int RunResolveSong(const std::vector<std::string>& arguments);
int RunResolveMv(const std::vector<std::string>& arguments);
int RunGet(const std::vector<std::string>& arguments);
int RunConfig(const std::vector<std::string>& arguments);

}  // namespace tunelark::cli
