// The worker side of a download job: fetch runs (or the whole file), write them, report, and
// take over half of a slower run when one's own is done.
#include <algorithm>

#include "download/DownloadJob.h"
#include "download/RangeFetch.h"

namespace tunelark {
namespace {

// How often a worker without a run looks again at a run it found not worth taking over.
constexpr std::chrono::milliseconds kTakeOverRecheck{50};

}  // namespace

void DownloadJob::Work(Worker* self, int32_t run) {
    CurlEasy easy;  // taken when a request needs it: the probe's reply has a handle of its own
    if (run == kWholeFile) {
        FetchWhole(easy);
    } else {
        while (run >= 0) {
            FetchRun(run, easy);
            Lock lock(mutex_);
            // A run that is not worth taking over yet may become so if its owner slows down.
            while ((run = HaltedLocked() || singleStream_
                              ? DownloadPlan::kNothing
                              : plan_.Next(Clock::now())) == DownloadPlan::kNotYet) {
                changed_.wait_for(lock, kTakeOverRecheck);
            }
        }
    }
    pool_->Give(std::move(easy));
    {
        std::lock_guard lock(mutex_);
        --activeWorkers_;
        self->finished = true;
    }
    changed_.notify_all();
}

// The worker's handle, taken from the pool on first use; null when libcurl cannot make one.
CURL* DownloadJob::Handle(CurlEasy& easy) {
    if (!easy) easy = pool_->Take();
    return easy.get();
}

// A run is asked for from its first missing byte to its end, and read on one connection. A
// connection that fails or closes early is asked again from the next byte; a few attempts in a
// row that bring nothing new (or too many in all) fail the job. A run cut short by a split ends
// where its new end is.
void DownloadJob::FetchRun(int32_t run, CurlEasy& easy) {
    int64_t part = -1;  // the part the attempts in all are counted for
    for (int32_t fruitless = 0, attempts = 1;; ++attempts) {
        const uint64_t addressSeen = renewal_.Generation();
        const FetchOutcome outcome = FetchRunOnce(run, easy);
        int64_t next = 0;
        {
            std::lock_guard lock(mutex_);
            if (plan_.Finished(run)) return;
            next = plan_.At(run).written;
        }
        // The bound in all holds per part, so that a long run may meet as many drops as its
        // parts would have met with requests of their own.
        if (next / kPartSize != part) {
            part = next / kPartSize;
            attempts = 1;
        }
        const std::string name = "bytes from " + std::to_string(next) + ": ";
        if (outcome.end == FetchEnd::RangeRefused) return AskForSingleStream();
        if (outcome.end == FetchEnd::Failed && AddressExpired(outcome.status)) {
            if (!RenewAddress(addressSeen, outcome)) return;
            fruitless = 0;
            continue;
        }
        if (outcome.end == FetchEnd::Failed) {
            return Fail(Failure::Failed(name + outcome.reason));
        }
        if (outcome.end == FetchEnd::Halted) {
            Lock lock(mutex_);
            if (HaltedLocked() || singleStream_) return;  // the job was stopped or failed
            continue;  // stopped, then set running again: the request's stop is over
        }
        fruitless = outcome.written > 0 ? 1 : fruitless + 1;
        if (fruitless >= settings_.partAttempts || attempts >= settings_.maxPartAttempts) {
            return Fail(Failure::Failed(name + outcome.reason + " (" + std::to_string(attempts) +
                                        " attempts)"));
        }
        if (!WaitBeforeRetry(fruitless)) return;
    }
}

// One request for what is left of the run: the first run's first attempt reads on the length
// probe's reply where there is one, every other asks for the rest of the run by range.
FetchOutcome DownloadJob::FetchRunOnce(int32_t run, CurlEasy& easy) {
    {
        std::lock_guard lock(mutex_);
        plan_.Asked(run, Clock::now());
    }
    if (run == 0 && opening_) {
        const std::unique_ptr<OpenReply> opening = std::move(opening_);
        const ChunkSink fromItsStart = [&](int64_t offset, const char* data, size_t size) {
            return Deliver(run, openingFrom_ + offset, {data, size},
                           opening->Headers().ContentType());
        };
        return opening->ReadBody(openingLength_, fromItsStart, halt_.Token());
    }
    FetchRange range;
    const std::string address = renewal_.Address();
    {
        std::lock_guard lock(mutex_);
        const DownloadPlan::Run& state = plan_.At(run);
        // The Range line ends where the run's last part nominally ends, even past the file.
        range = {state.written, std::min(state.end, total_) - 1,
                 plan_.PartEndAfter(state.end - 1) - 1, total_,
                 record_.FileValidators().IfRangeValue()};
    }
    CURL* handle = Handle(easy);
    if (!handle) return {FetchEnd::Failed, 0, "cannot create a transfer"};
    RangeFetch fetch(address, settings_, range);
    const ChunkSink sink = [&](int64_t offset, const char* data, size_t size) {
        return Deliver(run, offset, {data, size}, fetch.Headers().ContentType());
    };
    return fetch.Run(handle, sink, halt_.Token());
}

// A ranged reply was not its range: nothing of it was written. The running runs end at their
// next chunk, and the manager fetches the whole file as one stream.
void DownloadJob::AskForSingleStream() {
    {
        std::lock_guard lock(mutex_);
        if (singleStream_) return;
        singleStream_ = true;
        // Kept bytes may be of another version of the file: count from nothing again.
        if (beginning_.keptBytes > 0) {
            bytesDone_ = 0;
            beginning_.keptBytes = 0;
            beginning_.restartReason = "the file changed on the server: started over";
        }
    }
    // The stream rewrites the file from its first byte, and a server that answers a ranged
    // request with the whole file cannot continue it later: the record goes.
    record_.Forget();
    changed_.notify_all();
}

// For a server that ignores Range: the whole file in one reply, written from its first byte.
void DownloadJob::FetchWhole(CurlEasy& easy) {
    CURL* handle = Handle(easy);
    if (!handle) return Fail(Failure::Failed("cannot create a transfer"));
    const std::string address = renewal_.Address();
    RangeFetch fetch(address, settings_, {0, total_ - 1, -1, total_, {}});
    const ChunkSink sink = [&](int64_t offset, const char* data, size_t size) {
        return Deliver(kWholeFile, offset, {data, size}, fetch.Headers().ContentType());
    };
    const FetchOutcome outcome = fetch.Run(handle, sink, halt_.Token());
    // Stopped, then set running again: the stream is still wanted, from its first byte.
    if (outcome.end == FetchEnd::Halted && NeedsSingleStream()) return FetchWhole(easy);
    if (outcome.end != FetchEnd::Complete && outcome.end != FetchEnd::Halted) {
        Fail(Failure::Failed("the file as one stream: " + outcome.reason));
    }
}

// Writes the bytes of a run up to its end (which a split may have moved), then reports once
// per chunk of at most kReportChunk bytes under the lock. The file's first bytes go past the
// caller's screen first (`type`: the reply's Content-Type). Waits here while the job is paused;
// false once it is stopped or failed, or once the run has reached its end.
bool DownloadJob::Deliver(int32_t run, int64_t offset, std::string_view data,
                          std::string_view type) {
    const size_t size = data.size();
    auto take = static_cast<int64_t>(size);
    if (run != kWholeFile) {
        std::lock_guard lock(mutex_);
        if (HaltedLocked() || singleStream_) return false;
        renewal_.Works();
        take = plan_.Took(run, offset, take, Clock::now());
    }
    if (StepFailure refused =
            screen_.Take(offset, data.substr(0, static_cast<size_t>(take)), type)) {
        // Not the file: nothing of it is worth keeping or continuing.
        Discard(std::move(*refused));
        return false;
    }
    if (take > 0) {
        if (StepFailure failure = file_->WriteAt(offset, data.data(), static_cast<size_t>(take))) {
            Fail(std::move(*failure));
            return false;
        }
    }
    // Counted first: the write-behind notes the parts whole by the time it flushes.
    Count(run, offset, take);
    StartWriteBack(offset, take);
    Lock lock(mutex_);
    changed_.wait(lock, [&] { return state_ != JobState::Paused; });
    return !HaltedLocked() && take == static_cast<int64_t>(size);
}

// Adds written bytes to the run and to bytes done, one report per chunk of at most kReportChunk.
void DownloadJob::Count(int32_t run, int64_t offset, int64_t size) {
    std::lock_guard lock(mutex_);
    if (run != kWholeFile) plan_.Wrote(run, offset + size);
    record_.Wrote(offset, size);
    for (int64_t reported = 0; reported < size;) {
        const int64_t chunk = std::min(size - reported, kReportChunk);
        reported += chunk;
        // The stream rewrites bytes that runs may already have counted: count only new ground.
        bytesDone_ =
            run == kWholeFile ? std::max(bytesDone_, offset + reported) : bytesDone_ + chunk;
        if (callback_) callback_(number_, kReportProgress, total_, bytesDone_);
    }
}

// Each time the writes pass a part boundary, the part just finished starts going to disk: the
// flush at the end then has little left to wait for.
void DownloadJob::StartWriteBack(int64_t offset, int64_t size) const {
    const int64_t end = offset + size;
    if (size <= 0 || (end / kPartSize == offset / kPartSize && end != total_)) return;
    const int64_t from = std::max<int64_t>(0, (end - 1) / kPartSize * kPartSize - kPartSize);
    if (writeBehind_) writeBehind_->Add(from, end - from);
}

bool DownloadJob::WaitBeforeRetry(int32_t attempt) {
    const auto pause = RetryPause(settings_, attempt);
    Lock lock(mutex_);
    return !changed_.wait_for(lock, pause, [&] { return HaltedLocked(); });
}

}  // namespace tunelark
