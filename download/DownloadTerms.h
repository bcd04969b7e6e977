#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace tunelark {

// What a caller gives a download (its settings) and gets from it (the job's state and the
// progress reports).

// Every part covers this many bytes; the last one ends where the file does.
inline constexpr int64_t kPartSize = 1'048'576;
// One progress report per chunk of at most this many bytes.
inline constexpr int64_t kReportChunk = 20'480;

// Tunables of the transfer. The defaults suit real servers; tests shorten the waits.
struct DownloadSettings {
    // Requests in a row for what is left of a run that bring no new byte before the job fails.
    int32_t partAttempts = 4;
    // Requests in all while a run stays within one part, so that a server that drops every
    // connection after a few bytes cannot keep a job going for ever.
    int32_t maxPartAttempts = 16;
    // Pause before the second attempt; doubled before each further one.
    std::chrono::milliseconds retryBackoff{500};
    // A reply that delivers no byte for this long is dropped (and retried).
    std::chrono::seconds stallTimeout{30};
    std::chrono::seconds connectTimeout{15};
    // The whole exchange of a probe (length, file name).
    std::chrono::seconds probeTimeout{60};
    // libcurl's receive buffer: large reads cost far less than 20 KiB ones.
    int64_t readBufferBytes = 256 * 1024;
};

enum class JobState : int32_t { Running = 0, Stopped = 1, Paused = 2, Failed = -1 };

// What a download job tells its caller. Lengths are 64-bit so that files of 2 GiB and more
// report correctly.
//   status 1: progress after a chunk of at most 20,480 bytes (worker thread, job lock held);
//   status 0: the job ended with every byte in place (manager thread, no lock held);
//   status -1: the job failed; totalBytes and bytesDone are 0.
// A callback must not call back into the downloader.
using ProgressCallback =
    std::function<void(int32_t jobNumber, int32_t status, int64_t totalBytes, int64_t bytesDone)>;

inline constexpr int32_t kReportProgress = 1;
inline constexpr int32_t kReportDone = 0;
inline constexpr int32_t kReportFailed = -1;

}  // namespace tunelark
