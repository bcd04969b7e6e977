#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Failure.h"
#include "platform/HostPath.h"
#include "platform/ProxySettings.h"
#include "text/Text.h"

namespace tunelark {

// What a caller gives a download (its settings) and gets from it (the job's state and the
// progress reports).

// Every part covers this many bytes; the last one ends where the file does.
inline constexpr int64_t kPartSize = 1'048'576;
// One progress report per chunk of at most this many bytes.
inline constexpr int64_t kReportChunk = 20'480;

// Fresh addresses asked for in a row (with no byte from the one before) before a download
// fails, whether its address expired before it began or while it ran.
inline constexpr int32_t kMostRenewalsInARow = 2;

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
    // How every request of a download travels; its caller's choice, from the settings it holds.
    ProxySettings proxy{};
    // Where a drive-letter target lives; likewise the caller's.
    PathMap paths{};
};

// The pause before the attempt after failed attempt number `attempt`: doubled each time.
[[nodiscard]] inline std::chrono::milliseconds RetryPause(const DownloadSettings& settings,
                                                          int32_t attempt) {
    return settings.retryBackoff * (1 << std::min(attempt - 1, 10));
}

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

// Finds a fresh address for the same file when the job's address answers 401, 403, 404 or 410
// (signed addresses expire): for a song, a new resolve of its page link. It runs on a thread of
// its own inside a StopScope that a stop of the job asks to end, so it must give up once
// CurrentStop() says so (the catalogue's requests do). "" when none can be found.
using FreshAddress = std::function<Text()>;

// How many of the file's first bytes a screen sees (all of a shorter file).
inline constexpr int64_t kScreenBytes = 512;

// Judges the reply that begins the file by its Content-Type (as the server sent it, "" when
// absent), the file's first min(kScreenBytes, total) bytes and the announced length: a failure
// refuses it. Runs on a worker of the job as soon as those bytes are in, once per reply that
// begins the file; it must be quick, must not throw and must not call into the downloader.
using ReplyScreen = std::function<StepFailure(std::string_view contentType,
                                              std::string_view firstBytes, int64_t total)>;

// What one Start may carry beyond the address, the target and the limit.
struct JobOptions {
    // Continue a download left unfinished at the same target (its temporary file and part
    // record), asking only for the parts not on disk yet; false starts over.
    bool continueKept = true;
    FreshAddress freshAddress{};  // optional
    // Optional. A refusal fails the job with the screen's reason before the rest of the file is
    // fetched, and leaves no temporary file or record (kept bytes of the target go too). Bytes
    // kept from the file's start are not screened again.
    ReplyScreen screenReply{};
};

// How a started job began, for the caller to show once: continued from keptBytes of
// totalBytes, or started anew (keptBytes 0); restartReason says why kept bytes were dropped
// ("" when nothing was there or nothing was dropped).
struct JobBeginning {
    int64_t keptBytes = 0;
    int64_t totalBytes = 0;
    std::string restartReason;
};

}  // namespace tunelark
