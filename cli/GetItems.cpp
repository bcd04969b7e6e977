/*
 * Takes several picked search results through the download list as one batch. The picked rows are
 * copied into BatchRows and passed to ResultBatch along with a BatchRequest built from the
 * arguments and settings. ResultBatch adds downloads to the ListSession's queue. A separate thread
 * walks the rows while the calling thread redraws BatchProgress every kDrawEvery. When the walk
 * ends, WaitAndSum waits for the queue to go idle and gives the exit status, and TerminalEvents
 * turns the batch's events into terminal lines or progress entries.
 */
#include "cli/GetItems.h"

#include <cstdio>
#include <future>
#include <thread>

#include "catalog/ListHooks.h"
#include "catalog/ResultBatch.h"
#include "cli/BatchProgress.h"
#include "cli/Commands.h"
#include "cli/ListSession.h"
#include "text/CodePage.h"

namespace tunelark::cli {
namespace {

// "3 林间雪 - 凉凉": how the terminal names a row in what it says of it.
std::string RowName(const FoundRow& row) {
    return TerminalField(row[SongColumn::kNumber]) + " " + TerminalField(row[SongColumn::kArtist]) +
           " - " + TerminalField(row[SongColumn::kTitle]);
}

BatchEvents TerminalEvents(const std::vector<BatchRow>& rows, BatchProgress& progress) {
    BatchEvents events;
    // The lambdas hold `rows` and `progress` by reference, so both must outlive the batch;
    // GetItems keeps them in scope through the walk and the wait. An empty file means the row
    // repeated an earlier result; any other file means it was already complete.
    events.skipped = [&rows, &progress](size_t row, const std::filesystem::path& file) {
        if (file.empty()) {
            std::fprintf(stderr, "skipped %s: the same result as an earlier one\n",
                         RowName(rows[row].cells).c_str());
        } else {
            progress.AlreadyHere(file);
        }
    };
    events.failed = [&rows, &progress](size_t row, const std::string& reason) {
        progress.NotStarted(RowName(rows[row].cells) + ": " + reason);
    };
    events.slowed = [](size_t, std::chrono::milliseconds interval, const std::string& why) {
        // The interval is shown in seconds: 1500 ms prints as 1.50 s.
        std::fprintf(stderr, "%s; slowing down to one request every %.2f s\n", why.c_str(),
                     static_cast<double>(interval.count()) / 1000);
    };
    events.playlist = [](const std::filesystem::path& file, const StepFailure& problem) {
        if (!problem) {
            std::fprintf(stderr, "playlist: %s\n", file.c_str());
        } else {
            std::fprintf(stderr, "tunelark-cli: the playlist %s was not written: %s\n",
                         file.c_str(), problem->reason.c_str());
        }
    };
    return events;
}

}  // namespace

int GetItems(const std::vector<FoundRow>& rows, const std::vector<size_t>& picked,
             const CatalogArguments& arguments, const Text& folder,
             const ServiceSettings& settings) {
    std::vector<BatchRow> taken;
    // `picked` holds 0-based indices that PickItems has already checked against the number of
    // rows.
    for (const size_t index : picked) taken.push_back({rows[index], {}});
    BatchRequest request{
        .mode = arguments.mv ? SearchMode::Mv : SearchMode::Music,
        .keyword = Utf8ToGbk(arguments.words[0]),
        .folder = folder,
        .quality = arguments.quality ? Utf8ToGbk(*arguments.quality) : Text("1080p"),
        .resolveInterval = settings.resolveInterval,
        .resolvesAtOnce = settings.maxActive,
        .playlist = settings.playlist && !arguments.noPlaylist,
        .services = settings.services,
        .paths = settings.Paths(),
    };
    BatchProgress progress(stderr);
    ListSession session(settings.maxActive,
                        CatalogDownloadHooks(settings.services, !arguments.noTags && settings.tags,
                                             settings.Paths()),
                        progress.Events());
    const auto batch = ResultBatch::Make(session.Queue(), std::move(request), taken,
                                         TerminalEvents(taken, progress));
    std::fprintf(stderr, "%zu result%s\n", taken.size(), taken.size() == 1 ? "" : "s");
    // The rows are taken on a thread of their own, at the service's pace, while this one draws.
    std::promise<void> walked;
    std::future<void> walkedFuture = walked.get_future();
    // The session's stop token lets Ctrl-C end the walk. set_value runs only after Run returns,
    // which is what ends the drawing loop below.
    std::jthread walker([&batch, &walked, stop = session.StopToken()] {
        batch->Run(stop);
        walked.set_value();
    });
    // Redraws until the walk is done; downloads it added may still be running, and WaitAndSum
    // waits for those.
    while (walkedFuture.wait_for(kDrawEvery) != std::future_status::ready)
        progress.Draw(session.Queue().Live(), session.Queue().Paths());
    return WaitAndSum(session, progress, "the same command");
}

}  // namespace tunelark::cli
