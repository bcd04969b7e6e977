/*
 * Keeps a mutex-guarded map of the downloads now running and, after every change, sends their
 * summed progress to the watch. Reports other than progress end an entry, and so does Abandon.
 * Since End erases the entry, a later end for the same key is ignored.
 */
#include "catalog/DownloadTally.h"

namespace tunelark {

uint64_t DownloadTally::Begin(const Text& file) {
    std::lock_guard lock(mutex_);
    // Keys start at 1 and are never reused, so a stale key cannot reach a newer download.
    const uint64_t key = nextKey_++;
    running_[key] = Entry{file};
    PublishLocked();
    return key;
}

void DownloadTally::Report(uint64_t key, int32_t status, int64_t totalBytes, int64_t bytesDone) {
    // Any non-progress report ends the download, and only kReportDone counts as success.
    if (status != kReportProgress) {
        End(key, status == kReportDone, {});
        return;
    }
    std::lock_guard lock(mutex_);
    const auto entry = running_.find(key);
    if (entry == running_.end()) return;
    entry->second.total = totalBytes;
    entry->second.done = bytesDone;
    PublishLocked();
}

void DownloadTally::Abandon(uint64_t key, const Text& reason) {
    End(key, false, reason);
}

void DownloadTally::End(uint64_t key, bool ok, const Text& reason) {
    std::lock_guard lock(mutex_);
    const auto entry = running_.find(key);
    if (entry == running_.end()) return;  // told once only
    const Text file = std::move(entry->second.file);
    running_.erase(entry);
    watch_.DownloadEnded(file, ok, reason);
    PublishLocked();
}

void DownloadTally::PublishLocked() {
    int64_t total = 0;
    int64_t done = 0;
    for (const auto& [key, entry] : running_) {
        total += entry.total;
        done += entry.done;
    }
    // For example, downloads at 50 of 100 bytes and 0 of unknown size sum to 50 of 100, which
    // gives 0.5. With none running, the fraction is 0.0 and the count is 0.
    const double fraction =
        total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    watch_.OverallProgress(fraction, static_cast<int32_t>(running_.size()));
}

}  // namespace tunelark
