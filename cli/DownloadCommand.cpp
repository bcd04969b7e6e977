// tunelark-cli download URL PATH [--threads N] [--no-continue]
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/DownloadToFile.h"
#include "download/SafeFileNames.h"
#include "text/CodePage.h"

namespace tunelark::cli {
namespace {

constexpr int32_t kDefaultThreads = 4;

struct DownloadArguments {
    std::string address;
    std::string path;  // UTF-8, as the terminal gave it
    int32_t threads = kDefaultThreads;
    bool continueKept = true;
};

bool Parse(const std::vector<std::string>& arguments, DownloadArguments& parsed) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--threads") {
            const auto threads =
                i + 1 == arguments.size() ? std::nullopt : ParseCount(arguments[++i], kMostThreads);
            if (!threads) return false;
            parsed.threads = *threads;
        } else if (arguments[i] == "--no-continue") {
            parsed.continueKept = false;
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2 || positional[0].empty() || positional[1].empty()) return false;
    parsed.address = positional[0];
    parsed.path = positional[1];
    return true;
}

// Where the download goes, as curl -o and wget -O take PATH: a folder (the server names the
// file in it) when PATH is an existing folder or ends with "/", else the file PATH itself.
struct Target {
    Text path;                     // what the downloader is given (a system path)
    std::filesystem::path saveAs;  // set when the finished file must be renamed onto PATH
};

std::optional<Target> ChooseTarget(const std::string& path) {
    std::error_code error;
    if (path.back() == '/') return Target{Utf8ToGbk(path), {}};
    if (std::filesystem::is_directory(path, error)) return Target{Utf8ToGbk(path + "/"), {}};
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, error)) {
        const std::string reason = error ? error.message() : std::strerror(ENOTDIR);
        std::fprintf(stderr, "tunelark-cli: cannot save in %s: %s\n", folder.c_str(),
                     reason.c_str());
        return std::nullopt;
    }
    const Text text = Utf8ToGbk(path);
    if (HasExtension(text)) return Target{text, {}};
    // The downloader takes a name without an extension for a folder, so the file is fetched
    // under a hidden name with one beside it and renamed onto PATH once whole; the name stays
    // the same from run to run, so that a run again continues it.
    std::string hidden = ".";
    hidden.append(file.filename().string()).append(".download");
    return Target{Utf8ToGbk((folder / hidden).string()), file};
}

}  // namespace

int RunDownload(const std::vector<std::string>& arguments) {
    if (std::find(arguments.begin(), arguments.end(), "--input") != arguments.end()) {
        return RunBatchDownload(arguments);
    }
    DownloadArguments parsed;
    if (!Parse(arguments, parsed)) {
        std::fprintf(stderr,
                     "usage: tunelark-cli download URL PATH [--threads N] [--no-continue]\n"
                     "  N: parts fetched at once, 1 to %d (default %d)\n"
                     "  an interrupted download into PATH is continued; --no-continue starts "
                     "over\n",
                     kMostThreads, kDefaultThreads);
        return kExitUsage;
    }
    const auto target = ChooseTarget(parsed.path);
    if (!target) return kExitFailed;
    DownloadEntry entry;
    entry.address = Utf8ToGbk(parsed.address);
    entry.target = target->path;
    entry.threads = parsed.threads;
    return DownloadToFile(entry, {}, target->saveAs, parsed.continueKept);
}

}  // namespace tunelark::cli
