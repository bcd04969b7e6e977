// Fresh addresses: what the job does with a renewal's end, and the start over from another
// version of the file.
#include "download/DownloadJob.h"

namespace tunelark {

// After a request with the address of generation `seen` met `outcome` (401, 403, 404, 410):
// true when a fresh address is in place, false when the job failed, was stopped or is to start
// over.
bool DownloadJob::RenewAddress(uint64_t seen, const FetchOutcome& outcome) {
    return renewal_.Renew(seen, outcome, [this](RenewalEnd end) { return SettleRenewal(end); });
}

// Runs before any other worker waiting for the same renewal looks again, so that it finds the
// job failed or starting over rather than renewing once more.
bool DownloadJob::SettleRenewal(RenewalEnd end) {
    bool renewed = false;
    {
        std::lock_guard lock(mutex_);
        if (end.otherVersion) record_.Discard();
        if (end.otherVersion && HaltedLocked()) return false;  // stopped meanwhile
        if (end.failure && end.failure->kind == FailureKind::Failed) {
            FailLocked(std::move(*end.failure));
        } else if (!end.failure && end.otherVersion) {
            otherVersion_ = std::move(end.startOver);
            startOverReason_ = "the fresh address leads to another version of the file";
            halt_.Set(true);
        } else if (!end.failure) {
            record_.Readdress(renewal_.Address());
            renewed = true;
        }
    }
    changed_.notify_all();
    return renewed;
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
    OrFailure<std::unique_ptr<DownloadJob>> made = renewal_.StartOver(address, stop);
    bool failed = false;
    {
        std::lock_guard lock(mutex_);
        if (auto* job = std::get_if<std::unique_ptr<DownloadJob>>(&made)) {
            // A stop or a pause that came while it started is the successor's now.
            if (state_ != JobState::Running) (*job)->SetState(state_);
            successor_ = std::move(*job);
        } else if (state_ == JobState::Running) {
            FailLocked(std::get<Failure>(std::move(made)));
            failed = true;
        }
    }
    changed_.notify_all();
    if (failed) Report(kReportFailed, 0, 0);
    std::lock_guard lock(mutex_);
    ended_ = true;
}

}  // namespace tunelark
