#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "catalog/DownloadWatch.h"
#include "download/DownloadTerms.h"

namespace tunelark {

// Sums the downloads that run for a DownloadWatch: each counts from Begin until its end
// report (or Abandon, when it never started). Thread-safe; the watch is told under this
// object's lock, which comes after the job's and the rows' locks.
class DownloadTally final {
public:
    explicit DownloadTally(DownloadWatch& watch) : watch_(watch) {}
    DownloadTally(const DownloadTally&) = delete;
    DownloadTally& operator=(const DownloadTally&) = delete;

    // Counts a download into `file` from now on; returns its key.
    [[nodiscard]] uint64_t Begin(const Text& file);
    // One of its reports, as the downloader makes them.
    void Report(uint64_t key, int32_t status, int64_t totalBytes, int64_t bytesDone);
    // It did not start, for `reason`.
    void Abandon(uint64_t key, const Text& reason);

private:
    struct Entry {
        Text file;
        int64_t total = 0;
        int64_t done = 0;
    };
    void End(uint64_t key, bool ok, const Text& reason);
    void PublishLocked();

    DownloadWatch& watch_;
    std::mutex mutex_;
    std::map<uint64_t, Entry> running_;
    uint64_t nextKey_ = 1;
};

}  // namespace tunelark
