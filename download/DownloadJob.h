#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/BeforeCommit.h"
#include "download/DownloadTerms.h"
#include "download/EasyPool.h"
#include "download/OpenReply.h"
#include "download/PartFile.h"
#include "download/RangeFetch.h"
#include "download/WriteBehind.h"

namespace tunelark {

// What a started job needs: its number, where the ranged requests go, the length, the limit,
// the caller's callback, the reserved file and what runs on it before it is committed
// (optional); the length probe's reply when its body is the file, to be read on as the first
// run; and the connections opened for the runs meanwhile.
struct JobSetup {
    int32_t number = 0;
    std::string partAddress;
    int64_t total = 0;
    int32_t threadLimit = 1;
    ProgressCallback callback;
    std::unique_ptr<PartFile> file;
    DownloadSettings settings;
    BeforeCommit beforeCommit;
    std::unique_ptr<OpenReply> opening;
    std::unique_ptr<EasyPool> pool;
};

// One download. The file is counted in parts of kPartSize bytes but fetched in runs: a run is a
// stretch of consecutive parts asked for with one ranged GET and read on one connection to its
// end. The file starts as threadLimit runs of about equal size, one worker thread each; a worker
// whose run is done takes over the back half of the largest run that still has two parts or
// more to go, whose owner then stops at the new end. The job's lock guards the state, the
// counters and the runs; every wait wakes on the condition it waits for. Destroying the job
// stops it and joins its threads.
class DownloadJob final {
public:
    explicit DownloadJob(JobSetup setup);
    ~DownloadJob();
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // Starts the manager thread; the failure when no thread can be made.
    [[nodiscard]] StepFailure Launch();

    // Control: write the state whatever it was. False once the job has ended.
    bool SetState(JobState state);
    bool StopThenRun();

    [[nodiscard]] bool Ended() const;
    [[nodiscard]] std::string FailureReason() const;

private:
    // Bytes [written, end) of a run are still to come; its owner has taken the bytes up to
    // `claimed` (at or past `written`) for the write under way, so a split never cuts below.
    using Clock = std::chrono::steady_clock;
    struct Run {
        int64_t written = 0;
        int64_t claimed = 0;
        int64_t end = 0;
        // The owner's current request: when it was sent, and once its bytes flow, from when
        // and from which byte (its rate so far).
        Clock::time_point asked{};
        bool flowing = false;
        Clock::time_point flowSince{};
        int64_t flowFrom = 0;
    };
    // The run number of the whole file as one stream, for a server that ignores Range.
    static constexpr int32_t kWholeFile = -1;
    // What a worker takes over when a run is left to its owner for now.
    static constexpr int32_t kNotYet = -2;

    struct Worker {
        std::thread thread;
        bool finished = false;  // under mutex_
    };
    using Lock = std::unique_lock<std::mutex>;

    // Manager side (DownloadJob.cpp).
    void Manage();
    bool HandOut(int32_t run);
    void ReapFinishedWorkers();
    void WaitForWorkers();
    [[nodiscard]] bool NeedsSingleStream();
    [[nodiscard]] JobState SettledState();
    void Finish();
    void Report(int32_t status, int64_t total, int64_t done) const;

    // Worker side (DownloadJobWorker.cpp).
    void Work(Worker* self, int32_t run);
    [[nodiscard]] CURL* Handle(CurlEasy& easy);
    void FetchRun(int32_t run, CurlEasy& easy);
    [[nodiscard]] FetchOutcome FetchRunOnce(int32_t run, CurlEasy& easy, const ChunkSink& sink,
                                            const HaltCheck& halt);
    [[nodiscard]] int32_t TakeOverLocked();
    [[nodiscard]] bool WorthTakingOverLocked(const Run& victim, int64_t split) const;
    void FetchWhole(CurlEasy& easy);
    void AskForSingleStream();
    bool Deliver(int32_t run, int64_t offset, const char* data, size_t size);
    void Count(int32_t run, int64_t offset, int64_t size);
    void StartWriteBack(int64_t offset, int64_t size) const;
    bool WaitBeforeRetry(int32_t attempt);

    [[nodiscard]] bool HaltedLocked() const;
    void FailLocked(DownloadFailure failure);
    void Fail(DownloadFailure failure);

    const int32_t number_;
    const std::string partAddress_;
    const int64_t total_;
    const int32_t partCount_;
    const int32_t threadLimit_;
    const ProgressCallback callback_;
    const DownloadSettings settings_;
    const BeforeCommit beforeCommit_;
    std::unique_ptr<PartFile> file_;
    // The manager's; made before the first worker starts and ended after the last.
    std::unique_ptr<WriteBehind> writeBehind_;
    const std::unique_ptr<EasyPool> pool_;
    // The first run's worker reads it on, or the job drops it at its end.
    std::unique_ptr<OpenReply> opening_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    JobState state_ = JobState::Running;
    int32_t activeWorkers_ = 0;
    std::vector<Run> runs_;
    int64_t bytesDone_ = 0;
    bool singleStream_ = false;  // a reply ignored Range: fetch the file as one stream
    // The longest wait of a request for its first byte so far (a new connection's handshake
    // and the request's round trip): what taking over part of a run costs before data flows.
    Clock::duration firstByteWait_{};
    bool ended_ = false;
    StepFailure failure_;  // the first failure; the job keeps its kind and reason
    // Mirrors "state is Stopped or Failed" for transfers waiting on the network.
    std::atomic<bool> halt_{false};

    std::list<Worker> workers_;  // the manager's; finished ones are joined as it goes
    std::thread manager_;
};

}  // namespace tunelark
