#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "download/AddressRenewal.h"
#include "download/BeforeCommit.h"
#include "download/DownloadPlan.h"
#include "download/DownloadTerms.h"
#include "download/EasyPool.h"
#include "download/FirstBytesScreen.h"
#include "download/OpenReply.h"
#include "download/PartFile.h"
#include "download/PartRecord.h"
#include "download/RangeFetch.h"
#include "download/RecordKeeper.h"
#include "download/WriteBehind.h"
#include "platform/Failure.h"
#include "platform/Stop.h"

namespace tunelark {

// What a started job needs: its number, where the ranged requests go, the length, the limit,
// the caller's callback, the reserved file and what runs on it before it is committed
// (optional); the plan of its runs; the length probe's reply when its body is the file, to be
// read on as the first run; the connections opened for the runs meanwhile; what it keeps beside
// the file so that a later start can continue it: the record (with the parts already on disk)
// and where it goes; and what judges the reply that begins the file (optional).
struct JobSetup {
    int32_t number = 0;
    std::string partAddress;
    int64_t total = 0;
    int32_t threadLimit = 1;
    ProgressCallback callback;
    std::unique_ptr<PartFile> file;
    DownloadSettings settings;
    BeforeCommit beforeCommit;
    // For the parts not in the record, as the probe asked its first run; the job drops the
    // opening reply where that run does not start at its first byte.
    DownloadPlan plan;
    std::unique_ptr<OpenReply> opening;
    // Where the opening reply's body starts in the file and how long it is.
    int64_t openingFrom = 0;
    int64_t openingLength = 0;
    std::unique_ptr<EasyPool> pool;
    JobBeginning beginning;
    PartRecord record;  // total, validators and the parts done; done empty for a new file
    FreshAddress freshAddress;
    // None: a fresh address of another version fails the job instead.
    StartOverJob startOver;
    int32_t round = 0;  // restarts before this job
    ReplyScreen screen;
};

// How many workers a job of `total` bytes runs for a thread limit: one per part at the most.
[[nodiscard]] int32_t JobThreads(int32_t threadLimit, int64_t total);

// One download. It runs the threads; which bytes come next is its plan (DownloadPlan), which
// parts are on disk and the record that claims them its RecordKeeper, the address and its
// renewal its AddressRenewal.
//
// Threads and what they own:
//   manager (Manage): starts and joins the workers, owns the write-behind and, at the end, the
//     file's commit or its keeping, the last record and the end report. Between the last byte
//     and the commit it has the RecordKeeper claim every part and runs the caller's
//     BeforeCommit (JobCommit.cpp), handing it a token of the job's stop flag;
//   workers (Work), at most threadLimit: each fetches one run at a time of the plan into the
//     file (telling the plan what its request does), reports progress and counts its bytes in
//     the RecordKeeper; the one whose reply begins the file runs the caller's screen on its
//     first bytes (FirstBytesScreen); one that meets an expired address renews it
//     (AddressRenewal::Renew) and the job settles the end (SettleRenewal);
//   write-behind (WriteBehind): starts finished parts' disk writes, flushes them and then has
//     the RecordKeeper write the record that claims them (a part is claimed only once its
//     bytes are on disk);
//   fresh address (AddressRenewal): the caller's callback on a thread of its own, which a stop
//     abandons (its StopScope is asked to end; the renewal, at the job's end, joins it).
// Starting over: when a fresh address leads to another version of the file, the workers end
//   as at a stop, the manager drops the file and the record, then makes the successor job
//   (AddressRenewal::StartOver: a new probe and file, inside a StopScope that a stop asks to
//   end) under the same number. From then on the job hands every control call and question to
//   its successor, which it owns; the caller sees the new total, then the end, and no failure
//   between.
// The job's lock guards the state, the counters and the plan; every wait on it wakes on the
// condition it waits for. The RecordKeeper's and the AddressRenewal's locks are leaves under it.
// How a stop travels: SetState writes the state under the lock, wakes every waiter and sets
// the job's stop switch (StopSwitch), whose tokens the transfers, the renewal's waits, the
// fresh-address thread's scope and the BeforeCommit step hold. Workers end at their next chunk
// or progress call, the manager hands out nothing more (or waits for the step to return), keeps
// the file and its record, and ends; a worker whose request a stop ended asks again when the
// job runs again.
// Destroying the job stops it and joins its threads.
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
    [[nodiscard]] JobBeginning Beginning() const;

private:
    using Clock = std::chrono::steady_clock;
    // The run number of the whole file as one stream, for a server that ignores Range.
    static constexpr int32_t kWholeFile = -1;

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
    void Report(int32_t status, int64_t total, int64_t done) const;

    // The end (JobCommit.cpp).
    void Finish();
    [[nodiscard]] bool CommitFile();
    [[nodiscard]] CommitStep RunBeforeCommit();

    // Worker side (DownloadJobWorker.cpp).
    void Work(Worker* self, int32_t run);
    [[nodiscard]] CURL* Handle(CurlEasy& easy);
    void FetchRun(int32_t run, CurlEasy& easy);
    [[nodiscard]] FetchOutcome FetchRunOnce(int32_t run, CurlEasy& easy);
    void FetchWhole(CurlEasy& easy);
    void AskForSingleStream();
    bool Deliver(int32_t run, int64_t offset, std::string_view data, std::string_view type);
    void Count(int32_t run, int64_t offset, int64_t size);
    void StartWriteBack(int64_t offset, int64_t size) const;
    bool WaitBeforeRetry(int32_t attempt);

    // Fresh addresses (JobAddress.cpp).
    [[nodiscard]] bool RenewAddress(uint64_t seen, const FetchOutcome& outcome);
    [[nodiscard]] bool SettleRenewal(RenewalEnd end);
    void StartOver(const Text& address);

    [[nodiscard]] bool HaltedLocked() const;
    void FailLocked(Failure failure);
    void Fail(Failure failure);
    // Fails the job and drops its bytes and record: they are not worth continuing.
    void Discard(Failure failure);

    const int32_t number_;
    const int64_t total_;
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
    const int64_t openingFrom_;
    const int64_t openingLength_;
    FirstBytesScreen screen_;
    RecordKeeper record_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    JobState state_ = JobState::Running;
    int32_t activeWorkers_ = 0;
    DownloadPlan plan_;
    int64_t bytesDone_ = 0;
    JobBeginning beginning_;
    // A fresh address that leads to another version of the file: the job starts over from it.
    std::optional<Text> otherVersion_;
    std::string startOverReason_;
    // The job that started over; every control call and question goes to it once it is here.
    std::unique_ptr<DownloadJob> successor_;
    bool singleStream_ = false;  // a reply ignored Range: fetch the file as one stream
    bool ended_ = false;
    StepFailure failure_;  // the first failure; the job keeps its kind and reason
    // Mirrors "state is Stopped or Failed" for the transfers and the fresh-address thread.
    StopSwitch halt_;
    // The address the ranges go to, and its renewal; after halt_, which it follows.
    AddressRenewal renewal_;

    std::list<Worker> workers_;  // the manager's; finished ones are joined as it goes
    std::thread manager_;
};

}  // namespace tunelark
