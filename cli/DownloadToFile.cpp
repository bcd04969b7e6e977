#include "cli/DownloadToFile.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "cli/Commands.h"
#include "cli/InterruptWatch.h"
#include "cli/ProgressBar.h"
#include "download/MultiPartDownloader.h"
#include "platform/HostPath.h"

namespace tunelark::cli {
namespace {

// How the job ended, as its reports and the interrupt tell it.
class Ending final {
public:
    void Set(int status) {
        {
            std::lock_guard lock(mutex_);
            if (!ended_) status_ = status;
            ended_ = true;
        }
        changed_.notify_all();
    }
    [[nodiscard]] int Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ended_; });
        return status_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    int status_ = kReportFailed;
};

constexpr int kInterrupted = 2;

constexpr double kMebibyte = 1024.0 * 1024.0;

// Said once, before the progress bar: what an earlier run left and what happens to it.
void PrintBeginning(const JobBeginning& beginning) {
    if (!beginning.restartReason.empty()) {
        std::fprintf(stderr, "starting over: %s\n", beginning.restartReason.c_str());
    }
    if (beginning.keptBytes > 0) {
        std::fprintf(stderr, "continuing: %.1f of %.1f MiB already here\n",
                     static_cast<double>(beginning.keptBytes) / kMebibyte,
                     static_cast<double>(beginning.totalBytes) / kMebibyte);
    }
}

void PrintSaved(const std::filesystem::path& file, const ProgressBar& bar, int64_t total) {
    std::fprintf(stderr, "saved %s (%s in %.1f s, %s/s)\n", file.c_str(),
                 HumanBytes(static_cast<double>(total)).c_str(), bar.Seconds(),
                 HumanBytes(bar.BytesPerSecond()).c_str());
}

}  // namespace

int DownloadToFile(const Text& address, Text targetPath, int32_t threadLimit,
                   BeforeCommit beforeCommit, const std::filesystem::path& saveAs,
                   JobOptions options) {
    Ending ending;
    ProgressBar bar(stderr);
    int64_t total = 0;
    InterruptWatch interrupts([&ending] { ending.Set(kInterrupted); });
    auto downloader = std::make_unique<MultiPartDownloader>();
    const int32_t job = downloader->Start(
        address, targetPath, threadLimit,
        [&](int32_t, int32_t status, int64_t totalBytes, int64_t bytesDone) {
            if (status == kReportProgress) return bar.Update(totalBytes, bytesDone);
            total = totalBytes;
            ending.Set(status);
        },
        1, std::move(beforeCommit), std::move(options));
    if (job < 0) {
        std::fprintf(stderr, "tunelark-cli: cannot download %s: %s\n", address.c_str(),
                     downloader->FailureReason(1).c_str());
        return kExitFailed;
    }
    PrintBeginning(downloader->Beginning(job));
    const int status = ending.Wait();
    const std::string reason = downloader->FailureReason(job);
    // The job's end (and so the record of what it keeps) is over once the downloader is gone.
    downloader.reset();
    bar.Finish(status == kReportDone);
    const char* keptNote = MultiPartDownloader::HasKept(targetPath)
                               ? "; what arrived is kept: run the same command again to continue"
                               : "";
    if (status == kReportDone) {
        const std::filesystem::path fetched = HostPath(targetPath);
        std::error_code error;
        if (!saveAs.empty()) std::filesystem::rename(fetched, saveAs, error);
        if (error) {
            std::fprintf(stderr, "tunelark-cli: cannot save %s: %s\n", saveAs.c_str(),
                         error.message().c_str());
            std::filesystem::remove(fetched, error);
            return kExitFailed;
        }
        PrintSaved(saveAs.empty() ? fetched : saveAs, bar, total);
        return kExitOk;
    }
    if (status == kInterrupted) {
        std::fprintf(stderr, "tunelark-cli: interrupted%s\n",
                     *keptNote != 0 ? keptNote : "; nothing was saved");
        return kExitInterrupted;
    }
    std::fprintf(stderr, "tunelark-cli: the download failed: %s%s\n", reason.c_str(), keptNote);
    return kExitFailed;
}

}  // namespace tunelark::cli
