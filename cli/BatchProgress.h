#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "transfers/DownloadQueue.h"

namespace tunelark::cli {

// What a terminal sees of a batch: a line per running download (percentage, bytes, speed,
// name), redrawn in place on a terminal and every few seconds into a file or pipe; a line per
// download that ends; and a summary that names every failure.
class BatchProgress final {
public:
    explicit BatchProgress(std::FILE* out);
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    // The queue's events, told to this object (which must outlive the queue).
    [[nodiscard]] DownloadEvents Events();
    // A download that did not start (a bad line, another program's file): a failure.
    void NotStarted(const std::string& what);
    // A download found complete already: counted as saved.
    void AlreadyHere(const std::filesystem::path& file);
    // The running downloads, their files where `paths` puts them.
    void Draw(const std::map<int64_t, LiveFigures>& live, const PathMap& paths);
    // Prints the summary; the exit status: 0 only when nothing failed.
    [[nodiscard]] int Finish();

private:
    void Ended(const DownloadEnded& ended);
    void ClearLocked();

    std::FILE* const out_;
    const bool terminal_;
    const std::chrono::steady_clock::time_point started_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point lastDrawn_{};
    int drawnLines_ = 0;
    int saved_ = 0;
    int64_t savedBytes_ = 0;
    std::vector<std::string> failures_;
};

}  // namespace tunelark::cli
