#include "cli/DownloadToFile.h"

#include <cstdio>

#include "cli/Commands.h"
#include "cli/ListSession.h"
#include "cli/ProgressBar.h"
#include "download/KeptDownload.h"
#include "download/MultiPartDownloader.h"
#include "platform/HostPath.h"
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
    if (!continueKept) MultiPartDownloader::DiscardKept(entry.target);
    ProgressBar bar(stderr);
    DownloadEvents events;
    events.began = [&bar](int64_t, const std::filesystem::path&, const JobBeginning& beginning) {
        if (const std::string text = BeginningText(beginning); !text.empty()) bar.Say(text);
    };
    ListSession session(1, std::move(hooks), std::move(events));
    const int64_t id =
        session.Queue().Add(entry, [&bar](int32_t, int32_t status, int64_t total, int64_t done) {
            if (status == kReportProgress) bar.Update(total, done);
        });
    if (id == 0) {
        std::fprintf(stderr, "tunelark-cli: cannot download %s: %s\n", entry.address.c_str(),
                     "another running program is downloading this file");
        return kExitFailed;
    }
    session.Queue().WaitUntilIdle();
    const auto ended = session.Store().Find(id);
    const bool done = ended && ended->state == DownloadState::Done;
    bar.Finish(done);
    const Text& target = ended ? ended->target : entry.target;
    const char* keptNote = MultiPartDownloader::HasKept(target)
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
                     ended ? ended->reason.c_str() : "it left the download list", keptNote);
        return kExitFailed;
    }
    const std::filesystem::path fetched = HostPath(ended->target);
    if (!saveAs.empty()) {
        std::error_code error;
        std::filesystem::rename(fetched, saveAs, error);
        if (error) {
            std::fprintf(stderr, "tunelark-cli: cannot save %s: %s\n", saveAs.c_str(),
                         error.message().c_str());
            std::filesystem::remove(fetched, error);
            return kExitFailed;
        }
        DownloadEntry moved = *ended;
        moved.target = Utf8ToGbk(saveAs.string());
        (void)session.Store().Update(moved);
    }
    PrintSaved(saveAs.empty() ? fetched : saveAs, bar, ended->total);
    return kExitOk;
}

}  // namespace tunelark::cli
