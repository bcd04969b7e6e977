/*
 * Shows a batch's progress on one output stream, behind one mutex, since the queue's events and
 * the drawing loop may call in from different threads. Running downloads are drawn as lines that
 * are counted, so that each later message first erases them on a terminal. Off a terminal they are
 * left in the log and redrawn at most every few seconds. Endings, skips and refusals feed the
 * saved count, byte total and failure list, which Finish prints and turns into the exit status.
 */
#include "cli/BatchProgress.h"

#include <unistd.h>

#include "cli/Commands.h"
#include "cli/ProgressBar.h"
#include "download/KeptDownload.h"

namespace tunelark::cli {
namespace {

// Redraws into a file or pipe this seldom, so a long batch leaves a readable log.
constexpr std::chrono::seconds kLogEvery{5};

std::string Line(const LiveFigures& figures, const PathMap& paths) {
    // Stays "   ?%" when the total size is unknown.
    char percent[16] = "   ?%";
    if (figures.total > 0) {
        // Example: 512 of 2048 bytes gives 51200 / 2048 = 25, printed as " 25%".
        std::snprintf(percent, sizeof percent, "%4d%%",
                      static_cast<int>(figures.done * 100 / figures.total));
    }
    const std::string name = paths.HostPath(figures.target).filename().string();
    return std::string(percent) + "  " + HumanBytes(static_cast<double>(figures.done)) + " of " +
           (figures.total > 0 ? HumanBytes(static_cast<double>(figures.total)) : "?") + "  " +
           HumanBytes(figures.bytesPerSecond) + "/s  " + name;
}

}  // namespace

BatchProgress::BatchProgress(std::FILE* out)
    : out_(out), terminal_(isatty(fileno(out)) == 1), started_(std::chrono::steady_clock::now()) {}

DownloadEvents BatchProgress::Events() {
    DownloadEvents events;
    events.ended = [this](const DownloadEnded& ended) { Ended(ended); };
    events.began = [this](int64_t, const std::filesystem::path& file, const JobBeginning& began) {
        const std::string text = BeginningText(began);
        // An empty beginning text prints nothing and leaves the drawn lines in place.
        if (text.empty()) return;
        std::lock_guard lock(mutex_);
        ClearLocked();
        std::fprintf(out_, "%s: %s\n", file.c_str(), text.c_str());
    };
    return events;
}

void BatchProgress::ClearLocked() {
    if (!terminal_) return;
    // Each sequence moves up one line, returns to its start and erases it, so the next output
    // lands where the progress lines were.
    for (; drawnLines_ > 0; --drawnLines_) std::fputs("\033[1A\r\033[K", out_);
}

void BatchProgress::Ended(const DownloadEnded& ended) {
    std::lock_guard lock(mutex_);
    ClearLocked();
    std::error_code error;
    if (ended.ok) {
        ++saved_;
        const auto size = std::filesystem::file_size(ended.file, error);
        // A file whose size cannot be read still counts as saved, but adds no bytes.
        if (!error) savedBytes_ += static_cast<int64_t>(size);
        std::fprintf(out_, "saved %s\n", ended.file.c_str());
    } else {
        failures_.push_back(ended.file.string() + ": " + ended.reason);
        std::fprintf(out_, "failed %s: %s\n", ended.file.c_str(), ended.reason.c_str());
    }
    std::fflush(out_);
}

void BatchProgress::NotStarted(const std::string& what) {
    std::lock_guard lock(mutex_);
    ClearLocked();
    failures_.push_back(what);
    std::fprintf(out_, "tunelark-cli: %s\n", what.c_str());
}

void BatchProgress::AlreadyHere(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    ClearLocked();
    // Counted as saved, but its bytes are not added to the total.
    ++saved_;
    std::fprintf(out_, "skipped: already here: %s\n", file.c_str());
}

void BatchProgress::Draw(const std::map<int64_t, LiveFigures>& live, const PathMap& paths) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // lastDrawn_ starts at the clock's epoch, so the first draw always happens; after that a file
    // or pipe gets one every kLogEvery.
    if (!terminal_ && now - lastDrawn_ < kLogEvery) return;
    lastDrawn_ = now;
    ClearLocked();
    for (const auto& [id, figures] : live) {
        if (figures.state != DownloadState::Running) continue;
        std::fprintf(out_, "%s\n", Line(figures, paths).c_str());
        ++drawnLines_;
    }
    // Off a terminal the lines are not counted, so they remain in the log.
    if (!terminal_) drawnLines_ = 0;
    std::fflush(out_);
}

int BatchProgress::Finish() {
    std::lock_guard lock(mutex_);
    ClearLocked();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started_;
    std::fprintf(out_, "%d saved (%s in %.1f s), %zu failed\n", saved_,
                 HumanBytes(static_cast<double>(savedBytes_)).c_str(), took.count(),
                 failures_.size());
    for (const std::string& failure : failures_)
        std::fprintf(out_, "  failed: %s\n", failure.c_str());
    // One failure of any kind, including a download that never started, makes the exit status
    // kExitFailed.
    return failures_.empty() ? kExitOk : kExitFailed;
}

}  // namespace tunelark::cli
