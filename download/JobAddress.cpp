// Fresh addresses: when the job's address answers that it no longer leads to the file, the
// caller's callback may give another for the same file.
#include "download/DownloadJob.h"
#include "download/LengthProbe.h"
#include "platform/Stop.h"

namespace tunelark {
namespace {

// Restarts from fresh addresses of other versions before the job fails: a server whose every
// fresh address leads to yet another version would otherwise never let it end.
constexpr int32_t kMostStartsOver = 3;

}  // namespace

// After a request with the address of generation `seen` met `outcome` (401, 403, 404, 410):
// true when a fresh address is in place (perhaps found by another worker meanwhile), false when
// the job failed or was stopped.
bool DownloadJob::RenewAddress(uint64_t seen, const FetchOutcome& outcome) {
    Lock lock(mutex_);
    changed_.wait(lock, [&] { return HaltedLocked() || !renewing_; });
    if (HaltedLocked()) return false;
    if (addressGeneration_ != seen) return true;
    if (!freshAddress_ || renewalsInARow_ >= kMostRenewalsInARow) {
        const std::string tried =
            renewalsInARow_ > 0 ? " after " + std::to_string(renewalsInARow_) + " fresh addresses"
                                : "";
        FailLocked(DownloadFailure::Failed("the address is dead (" + outcome.reason + ")" + tried));
        lock.unlock();
        changed_.notify_all();
        return false;
    }
    renewing_ = true;
    int32_t attempt = ++renewalsInARow_;
    lock.unlock();
    StepFailure failure;
    for (;;) {
        if (attempt > 1 && !WaitBeforeRetry(attempt - 1)) failure = DownloadFailure::Cancelled();
        std::optional<Text> fresh;
        if (!failure) fresh = AskForFreshAddress();
        if (!failure && !fresh) failure = DownloadFailure::Cancelled();
        if (!failure && fresh->empty()) {
            failure = DownloadFailure::Failed("the address is dead (" + outcome.reason +
                                              ") and no fresh one was found");
        }
        int32_t status = 0;
        if (!failure) failure = CheckFreshAddress(*fresh, status);
        if (!failure || !AddressExpired(status) || attempt >= kMostRenewalsInARow) break;
        lock.lock();
        attempt = ++renewalsInARow_;
        lock.unlock();
        failure.reset();
    }
    if (failure && failure->kind == FailureKind::Failed && attempt >= kMostRenewalsInARow) {
        failure->reason += " (after " + std::to_string(attempt) + " fresh addresses)";
    }
    lock.lock();
    renewing_ = false;
    if (failure && failure->kind == FailureKind::Failed) FailLocked(std::move(*failure));
    lock.unlock();
    changed_.notify_all();
    return !failure;
}

// Runs the callback on a thread of its own and waits for its answer or a stop, whichever
// comes first: a stop leaves the callback to end on its own (its scope is asked to stop) and
// the job's destructor joins it. nullopt when stopped.
std::optional<Text> DownloadJob::AskForFreshAddress() {
    std::jthread previous;
    {
        std::lock_guard lock(mutex_);
        freshAnswer_.reset();
        previous = std::move(renewal_);  // it gave its answer already
    }
    previous = std::jthread();
    std::jthread asking;
    try {
        asking = std::jthread([this, stop = halt_.Token()] {
            StopScope scope(stop);
            Text answer = freshAddress_();
            {
                std::lock_guard lock(mutex_);
                freshAnswer_ = std::move(answer);
            }
            changed_.notify_all();
        });
    } catch (const std::system_error&) {
        return Text();
    }
    Lock lock(mutex_);
    renewal_ = std::move(asking);
    changed_.wait(lock, [&] { return freshAnswer_.has_value() || HaltedLocked(); });
    if (HaltedLocked()) return std::nullopt;
    return std::exchange(freshAnswer_, std::nullopt);
}

// Takes the fresh address when it leads to the same file: the same length, and the same
// validators where both replies carry them. Kept bytes of another version cannot be continued:
// the job starts over from the fresh address (its workers end as at a stop), or, where it
// cannot, fails and drops them so that the next start begins anew.
StepFailure DownloadJob::CheckFreshAddress(const Text& fresh, int32_t& status) {
    Validators kept;
    {
        std::lock_guard lock(mutex_);
        kept = record_.validators;
    }
    LengthProbeResult probe;
    {
        StopScope scope(halt_.Token());
        probe = ProbeLength(fresh, settings_, {kept, 0, 0});
    }
    status = probe.status;
    if (probe.failure) return probe.failure;
    const bool otherVersion =
        kept.TagDiffers(probe.validators) || kept.DateDiffers(probe.validators);
    std::lock_guard lock(mutex_);
    if (probe.length != total_ || otherVersion || (!kept.Empty() && !probe.unchanged)) {
        discardKept_ = true;
        if (HaltedLocked()) return DownloadFailure::Cancelled();  // stopped meanwhile
        if (startOver_ && round_ < kMostStartsOver) {
            otherVersion_ = fresh;
            startOverReason_ = "the fresh address leads to another version of the file";
            halt_.Set(true);
            return DownloadFailure::Cancelled();
        }
        return DownloadFailure::Failed(
            "the fresh address leads to another version of the file; run the download again to "
            "start it over");
    }
    address_ = probe.partAddress;
    ++addressGeneration_;
    return std::nullopt;
}

// Runs on the manager once the job's own file and record are gone: the successor job, from the
// fresh address. A stop meanwhile ends the start at once (the probes follow the job's stop
// flag) and the job as stopped; a start that fails fails the job.
void DownloadJob::StartOver(const Text& address) {
    std::stop_token stop;
    {
        std::lock_guard lock(mutex_);
        otherVersion_.reset();
        halt_.Set(HaltedLocked());
        stop = halt_.Token();
    }
    OrFailure<std::unique_ptr<DownloadJob>> made = DownloadFailure::Cancelled();
    if (!stop.stop_requested()) {
        StopScope scope(stop);
        made = startOver_(address, round_ + 1);
    }
    bool failed = false;
    {
        std::lock_guard lock(mutex_);
        if (auto* job = std::get_if<std::unique_ptr<DownloadJob>>(&made)) {
            // A stop or a pause that came while it started is the successor's now.
            if (state_ != JobState::Running) (*job)->SetState(state_);
            successor_ = std::move(*job);
        } else if (state_ == JobState::Running) {
            FailLocked(std::get<DownloadFailure>(std::move(made)));
            failed = true;
        }
    }
    changed_.notify_all();
    if (failed) Report(kReportFailed, 0, 0);
    std::lock_guard lock(mutex_);
    ended_ = true;
}

}  // namespace tunelark
