#include "cli/DownloadToFile.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "cli/Commands.h"
#include "cli/ListSession.h"
#include "cli/ProgressBar.h"
#include "download/KeptDownload.h"
#include "download/MultiPartDownloader.h"
#include "media/LoadedCheck.h"
#include "text/CodePage.h"

namespace tunelark::cli {
namespace {

void PrintSaved(const std::filesystem::path& file, const ProgressBar& bar, int64_t total) {
    std::fprintf(stderr, "saved %s (%s in %.1f s, %s/s)\n", file.c_str(),
                 HumanBytes(static_cast<double>(total)).c_str(), bar.Seconds(),
                 HumanBytes(bar.BytesPerSecond()).c_str());
}

}  // namespace

int DownloadToFile(const DownloadEntry& entry, DownloadHooks hooks,
                   const std::filesystem::path& saveAs, bool continueKept) {
    ProgressBar bar(stderr);
    // The check (or what a plain address saved) needs the check's module at the end. Loading it
    // holds up every thread start in the process, so it waits for the first bytes written, when
    // the job's threads all run (started as the job began, it held them up, and the transfer
    // with them). Destroyed after the session, which joins the job.
    std::optional<MediaCheckPreload> preload;
    std::once_flag preloading;
    DownloadEvents events;
    events.began = [&bar](int64_t, const std::filesystem::path&, const JobBeginning& beginning) {
        if (const std::string text = BeginningText(beginning); !text.empty()) bar.Say(text);
    };
    // Told before the queue goes idle; the outcome stands even when the list failed to record it.
    std::optional<DownloadEnded> outcome;
    events.ended = [&outcome](const DownloadEnded& ended) { outcome = ended; };
    ListSession session(1, std::move(hooks), std::move(events));
    const PathMap paths = session.Queue().Paths();
    if (!continueKept) MultiPartDownloader::DiscardKept(entry.target, paths);
    const OrFailure<int64_t> added =
        session.Queue().Add(entry, [&](int32_t, int32_t status, int64_t total, int64_t done) {
            if (status != kReportProgress) return;
            if (done > 0) std::call_once(preloading, [&preload] { preload.emplace(); });
            bar.Update(total, done);
        });
    if (const auto* failure = std::get_if<Failure>(&added)) {
        std::fprintf(stderr, "tunelark-cli: cannot download %s: %s\n", entry.address.c_str(),
                     failure->reason.c_str());
        return kExitFailed;
    }
    const int64_t id = std::get<int64_t>(added);
    session.Queue().WaitUntilIdle();
    const bool done = outcome && outcome->ok;
    bar.Finish(done);
    auto listed = session.Store().Find(id);
    const Text& target = listed ? listed->target : entry.target;
    const char* keptNote = MultiPartDownloader::HasKept(target, paths)
                               ? "; what arrived is kept: run the same command again to continue "
                                 "(or tunelark-cli resume)"
                               : "";
    if (session.Interrupted()) {
        std::fprintf(stderr, "tunelark-cli: interrupted%s\n",
                     *keptNote != 0 ? keptNote : "; nothing was saved");
        return kExitInterrupted;
    }
    if (!done) {
        std::fprintf(stderr, "tunelark-cli: the download failed: %s%s\n",
                     outcome ? outcome->reason.c_str() : "it left the download list", keptNote);
        return kExitFailed;
    }
    const std::filesystem::path fetched = outcome->file;
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(fetched, error);
    const int64_t size = error ? 0 : static_cast<int64_t>(bytes);
    if (!saveAs.empty()) {
        std::filesystem::rename(fetched, saveAs, error);
        if (error) {
            std::fprintf(stderr, "tunelark-cli: cannot save %s: %s\n", saveAs.c_str(),
                         error.message().c_str());
            std::filesystem::remove(fetched, error);
            return kExitFailed;
        }
        if (listed) {
            listed->target = Utf8ToGbk(saveAs.string());
            session.Queue().WriteProblem().Note(session.Store().Update(*listed));
        }
    }
    const std::filesystem::path saved = saveAs.empty() ? fetched : saveAs;
    PrintSaved(saved, bar, size);
    // A plain address is saved as it came, whatever it is; what it is gets said when FFmpeg
    // knows it. A song's or MV's own check says more (get).
    if (entry.kind == DownloadKind::Address) {
        if (const auto format = ProbeMediaFile(saved)) {
            std::fprintf(stderr, "format: %s\n", FormatSummary(*format).c_str());
        }
    }
    return kExitOk;
}

}  // namespace tunelark::cli
