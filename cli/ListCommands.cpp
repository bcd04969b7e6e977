// tunelark-cli list | resume [--max-active N] | download --input FILE [--max-active N]
// [--threads N]
#include <cstdio>
#include <fstream>
#include <sstream>

#include "catalog/ListHooks.h"
#include "cli/BatchInput.h"
#include "cli/BatchProgress.h"
#include "cli/Commands.h"
#include "cli/ListSession.h"
#include "media/LoadedCheck.h"
#include "media/MediaFormat.h"
#include "platform/ServiceConfig.h"
#include "text/CodePage.h"

namespace tunelark::cli {
namespace {

// `input` is used only by `download`; `threads` is the number of parts per download, and
// `maxActive` starts from the settings.
struct BatchArguments {
    std::string input;
    int32_t maxActive = 0;
    int32_t threads = 1;
};

std::optional<BatchArguments> ParseBatchArguments(const std::vector<std::string>& arguments,
                                                  bool withInput) {
    BatchArguments parsed;
    parsed.maxActive = Settings().maxActive;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        // Every flag takes a value, so a flag given as the last argument is a usage error.
        if (i + 1 == arguments.size()) return std::nullopt;
        const std::string& value = arguments[++i];
        std::optional<int32_t> count;
        if (flag == "--input" && withInput) {
            parsed.input = value;
            continue;
        }
        // An unknown flag, or --input or --threads where they are not allowed, leaves `count`
        // empty and fails. ParseCount's bound sets the allowed range for each value.
        if (flag == "--max-active") count = ParseCount(value, kMaxActiveLimit);
        if (flag == "--threads" && withInput) count = ParseCount(value, kMostThreads);
        if (!count) return std::nullopt;
        (flag == "--max-active" ? parsed.maxActive : parsed.threads) = *count;
    }
    // `download` needs --input.
    if (withInput && parsed.input.empty()) return std::nullopt;
    return parsed;
}

// True when the list has the file complete from an earlier run, as `wget -nc` skips it.
bool CompleteAlready(DownloadQueue& queue, const Text& target) {
    const auto entry = queue.Store().FindByTarget(target);
    // An entry counts only when it is Done and its file on disk still has the recorded total size;
    // a removed or shortened file is downloaded again.
    if (!entry || entry->state != DownloadState::Done) return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(queue.Paths().HostPath(target), error);
    return !error && static_cast<int64_t>(size) == entry->total;
}

}  // namespace

int RunList(const std::vector<std::string>& arguments) {
    if (!arguments.empty()) {
        std::fprintf(stderr, "usage: tunelark-cli list\n");
        return kExitUsage;
    }
    const auto store = OpenList();
    const auto entries = store->All();
    const PathMap paths = Settings().Paths();
    // Oldest first, so the newest end up next to the prompt.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const std::filesystem::path file = paths.HostPath(entry->target);
        std::string note = entry->reason;
        // A saved entry whose file has gone shows that note instead of its stored reason.
        if (SavedFileGone(*entry, paths)) {
            note = "the file is no longer there";
        }
        // Each entry prints one tab-separated line: state, done/total bytes and host path, then
        // the format and the note when present.
        std::printf("%s\t%lld/%lld\t%s", GbkToUtf8(Text(StateText(entry->state))).c_str(),
                    static_cast<long long>(entry->done), static_cast<long long>(entry->total),
                    file.c_str());
        // What the check measured of a saved song or MV, with what it is not that it claimed.
        if (!entry->format.container.empty()) {
            std::printf("\t%s", FormatSummary(entry->format).c_str());
            if (!entry->notes.empty()) std::printf(" (%s)", entry->notes.c_str());
        }
        std::printf("%s%s\n", note.empty() ? "" : "\t", note.c_str());
    }
    return kExitOk;
}

int RunResume(const std::vector<std::string>& arguments) {
    const auto parsed = ParseBatchArguments(arguments, false);
    if (!parsed) {
        std::fprintf(stderr, "usage: tunelark-cli resume [--max-active N]\n");
        return kExitUsage;
    }
    BatchProgress progress(stderr);
    const ServiceSettings settings = Settings();
    ListSession session(parsed->maxActive,
                        CatalogDownloadHooks(settings.services, settings.tags, settings.Paths()),
                        progress.Events());
    // ContinueOrphans returns how many listed downloads it restarted; zero prints a message and
    // exits with kExitOk.
    const int32_t count = session.Queue().ContinueOrphans();
    if (count == 0) {
        std::fprintf(stderr, "nothing to continue\n");
        return kExitOk;
    }
    std::fprintf(stderr, "continuing %d download%s\n", count, count == 1 ? "" : "s");
    return WaitAndSum(session, progress, "`tunelark-cli resume`");
}

int RunBatchDownload(const std::vector<std::string>& arguments) {
    // A plain address is said after its download ends, with the check's libraries.
    const MediaCheckPreload preload;
    const auto parsed = ParseBatchArguments(arguments, true);
    if (!parsed) {
        std::fprintf(stderr,
                     "usage: tunelark-cli download --input FILE [--max-active N] [--threads N]\n"
                     "  FILE: one URL and an optional PATH a line; # starts a comment\n"
                     "  N: downloads at once, 1 to %d (default %d); parts of each, 1 to %d\n",
                     kMaxActiveLimit, Settings().maxActive, kMostThreads);
        return kExitUsage;
    }
    std::ifstream file(parsed->input, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // A file that cannot be opened leaves the stream failed, so the command stops with kExitFailed
    // before any parsing.
    if (!file) {
        std::fprintf(stderr, "tunelark-cli: cannot read %s\n", parsed->input.c_str());
        return kExitFailed;
    }
    const BatchInput input = ParseBatch(text.str(), std::filesystem::current_path());
    BatchProgress progress(stderr);
    // Bad lines are shown as not started but do not stop the valid lines from running.
    for (const std::string& problem : input.problems) {
        progress.NotStarted(parsed->input + ": " + problem);
    }
    // No hooks: plain addresses get no catalog address lookup or tagging.
    ListSession session(parsed->maxActive, {}, progress.Events());
    for (const BatchLine& line : input.lines) {
        // After Ctrl-C, no more lines are added to the queue.
        if (session.Interrupted()) break;
        DownloadEntry entry;
        entry.address = Utf8ToGbk(line.url);
        // Absolute, so that `resume` from another folder finds the same file.
        const std::filesystem::path here = std::filesystem::current_path();
        // An empty path becomes the working folder with a trailing slash, a folder in which the
        // server names the file. A given path is joined and normalized, so "a/../b.mp3" run in
        // /home/x becomes /home/x/b.mp3.
        entry.target =
            Utf8ToGbk(line.path.empty() ? here.string() + "/"
                                        : (here / line.path).lexically_normal().string());
        entry.threads = parsed->threads;
        // A file complete already is shown as present and not added. A refused Add is reported
        // under its path, or under its URL when no path was given.
        if (CompleteAlready(session.Queue(), entry.target)) {
            progress.AlreadyHere(session.Queue().Paths().HostPath(entry.target));
        } else if (const auto added = session.Queue().Add(entry);
                   const auto* failure = std::get_if<Failure>(&added)) {
            progress.NotStarted((line.path.empty() ? line.url : line.path) + ": " +
                                failure->reason);
        }
    }
    return WaitAndSum(session, progress, "`tunelark-cli resume`");
}

}  // namespace tunelark::cli
