// The worker side of a download job: fetch runs (or the whole file), write them, report, and
// take over half of a slower run when one's own is done.
#include <algorithm>

#include "download/DownloadJob.h"
#include "download/RangeFetch.h"

namespace tunelark {
namespace {

// How often a worker without a run looks again at a run it found not worth taking over.
constexpr std::chrono::milliseconds kTakeOverRecheck{50};

// The end of the part in which a byte offset lies (one past its last byte).
int64_t PartEndAfter(int64_t offset) {
    return (offset / kPartSize + 1) * kPartSize;
}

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
            while ((run = TakeOverLocked()) == kNotYet) {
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

// The back half of the run with the most parts to go, when that is two parts or more counting
// the part its owner is in (which the owner finishes): the new run's number; kNotYet when that
// run's owner would still get there first; -1 when there is none.
int32_t DownloadJob::TakeOverLocked() {
    if (HaltedLocked() || singleStream_) return -1;
    int32_t largest = -1;
    int64_t largestParts = 1;
    for (size_t i = 0; i < runs_.size(); ++i) {
        const Run& run = runs_[i];
        const int64_t partsToGo = (run.end + kPartSize - 1) / kPartSize - run.claimed / kPartSize;
        if (run.claimed < run.end && partsToGo > largestParts) {
            largest = static_cast<int32_t>(i);
            largestParts = partsToGo;
        }
    }
    if (largest < 0) return -1;
    Run& victim = runs_[static_cast<size_t>(largest)];
    const int64_t whole = largestParts - 1;  // parts after the one the owner is in
    const int64_t split = PartEndAfter(victim.claimed) + (whole / 2) * kPartSize;
    if (!WorthTakingOverLocked(victim, split)) return kNotYet;
    const int64_t end = victim.end;
    victim.end = split;  // before the vector may move its elements
    runs_.push_back({split, split, end});
    return static_cast<int32_t>(runs_.size() - 1);
}

// Whether a new request for the back half, from `split` on, would end before the owner gets
// there at its present rate. A run whose bytes do not flow yet is always worth it; one that
// flows as fast as a new request would is not, when the new request's wait for its first byte
// costs more than the owner needs for the bytes before `split`.
bool DownloadJob::WorthTakingOverLocked(const Run& victim, int64_t split) const {
    if (!victim.flowing) return true;
    const double seconds = std::chrono::duration<double>(Clock::now() - victim.flowSince).count();
    const auto flowed = static_cast<double>(victim.claimed - victim.flowFrom);
    if (seconds <= 0 || flowed <= 0) return true;
    const double rate = flowed / seconds;
    const double ownerLeft = static_cast<double>(victim.end - victim.claimed) / rate;
    const double takerNeeds = std::chrono::duration<double>(firstByteWait_).count() +
                              static_cast<double>(victim.end - split) / rate;
    return takerNeeds < ownerLeft;
}

// A run is asked for from its first missing byte to its end, and read on one connection. A
// connection that fails or closes early is asked again from the next byte; a few attempts in a
// row that bring nothing new (or too many in all) fail the job. A run cut short by a split ends
// where its new end is.
void DownloadJob::FetchRun(int32_t run, CurlEasy& easy) {
    const ChunkSink sink = [this, run](int64_t offset, const char* data, size_t size) {
        return Deliver(run, offset, data, size);
    };
    const HaltCheck halt = [this] { return halt_.load(); };
    int64_t part = -1;  // the part the attempts in all are counted for
    for (int32_t fruitless = 0, attempts = 1;; ++attempts) {
        const FetchOutcome outcome = FetchRunOnce(run, easy, sink, halt);
        int64_t next = 0;
        {
            std::lock_guard lock(mutex_);
            const Run& state = runs_[static_cast<size_t>(run)];
            if (state.written >= state.end) return;
            next = state.written;
        }
        // The bound in all holds per part, so that a long run may meet as many drops as its
        // parts would have met with requests of their own.
        if (next / kPartSize != part) {
            part = next / kPartSize;
            attempts = 1;
        }
        const std::string name = "bytes from " + std::to_string(next) + ": ";
        if (outcome.end == FetchEnd::RangeRefused) return AskForSingleStream();
        if (outcome.end == FetchEnd::Failed) {
            return Fail(DownloadFailure::Failed(name + outcome.reason));
        }
        if (outcome.end == FetchEnd::Halted) return;  // the job was stopped or failed
        fruitless = outcome.written > 0 ? 1 : fruitless + 1;
        if (fruitless >= settings_.partAttempts || attempts >= settings_.maxPartAttempts) {
            return Fail(DownloadFailure::Failed(name + outcome.reason + " (" +
                                                std::to_string(attempts) + " attempts)"));
        }
        if (!WaitBeforeRetry(fruitless)) return;
    }
}

// One request for what is left of the run: the first run's first attempt reads on the length
// probe's reply where there is one, every other asks for the rest of the run by range.
FetchOutcome DownloadJob::FetchRunOnce(int32_t run, CurlEasy& easy, const ChunkSink& sink,
                                       const HaltCheck& halt) {
    {
        std::lock_guard lock(mutex_);
        Run& state = runs_[static_cast<size_t>(run)];
        state.asked = Clock::now();
        state.flowing = false;
    }
    if (run == 0 && opening_) {
        const std::unique_ptr<OpenReply> opening = std::move(opening_);
        return opening->ReadBody(total_, sink, halt);
    }
    FetchRange range;
    {
        std::lock_guard lock(mutex_);
        const Run& state = runs_[static_cast<size_t>(run)];
        // The Range line ends where the run's last part nominally ends, even past the file.
        range = {state.written, std::min(state.end, total_) - 1, PartEndAfter(state.end - 1) - 1,
                 total_};
    }
    CURL* handle = Handle(easy);
    if (!handle) return {FetchEnd::Failed, 0, "cannot create a transfer"};
    return RangeFetch(partAddress_, settings_, range).Run(handle, sink, halt);
}

// A ranged reply was not its range: nothing of it was written. The running runs end at their
// next chunk, and the manager fetches the whole file as one stream.
void DownloadJob::AskForSingleStream() {
    {
        std::lock_guard lock(mutex_);
        singleStream_ = true;
    }
    changed_.notify_all();
}

// For a server that ignores Range: the whole file in one reply, written from its first byte.
void DownloadJob::FetchWhole(CurlEasy& easy) {
    const ChunkSink sink = [this](int64_t offset, const char* data, size_t size) {
        return Deliver(kWholeFile, offset, data, size);
    };
    const HaltCheck halt = [this] { return halt_.load(); };
    CURL* handle = Handle(easy);
    if (!handle) return Fail(DownloadFailure::Failed("cannot create a transfer"));
    RangeFetch fetch(partAddress_, settings_, {0, total_ - 1, -1, total_});
    const FetchOutcome outcome = fetch.Run(handle, sink, halt);
    if (outcome.end != FetchEnd::Complete && outcome.end != FetchEnd::Halted) {
        Fail(DownloadFailure::Failed("the file as one stream: " + outcome.reason));
    }
}

// Writes the bytes of a run up to its end (which a split may have moved), then reports once
// per chunk of at most kReportChunk bytes under the lock. Waits here while the job is paused;
// false once it is stopped or failed, or once the run has reached its end.
bool DownloadJob::Deliver(int32_t run, int64_t offset, const char* data, size_t size) {
    auto take = static_cast<int64_t>(size);
    if (run != kWholeFile) {
        std::lock_guard lock(mutex_);
        Run& state = runs_[static_cast<size_t>(run)];
        if (HaltedLocked() || singleStream_) return false;
        take = std::clamp<int64_t>(state.end - offset, 0, take);
        state.claimed = offset + take;
        if (!state.flowing) {
            state.flowing = true;
            state.flowSince = Clock::now();
            state.flowFrom = offset;
            firstByteWait_ = std::max(firstByteWait_, state.flowSince - state.asked);
        }
    }
    if (take > 0) {
        if (StepFailure failure = file_->WriteAt(offset, data, static_cast<size_t>(take))) {
            Fail(std::move(*failure));
            return false;
        }
    }
    StartWriteBack(offset, take);
    Count(run, offset, take);
    Lock lock(mutex_);
    changed_.wait(lock, [&] { return state_ != JobState::Paused; });
    return !HaltedLocked() && take == static_cast<int64_t>(size);
}

// Adds written bytes to the run and to bytes done, one report per chunk of at most kReportChunk.
void DownloadJob::Count(int32_t run, int64_t offset, int64_t size) {
    std::lock_guard lock(mutex_);
    if (run != kWholeFile) runs_[static_cast<size_t>(run)].written = offset + size;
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
    const auto pause = settings_.retryBackoff * (1 << std::min(attempt - 1, 10));
    Lock lock(mutex_);
    return !changed_.wait_for(lock, pause, [&] { return HaltedLocked(); });
}

}  // namespace tunelark
