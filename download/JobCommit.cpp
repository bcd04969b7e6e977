// The end of a job: the step before the commit, the commit, or what is kept for a later start.
#include "download/DownloadJob.h"

namespace tunelark {

void DownloadJob::Finish() {
    writeBehind_.reset();
    opening_.reset();
    bool running = SettledState() == JobState::Running;
    std::optional<Text> startOver;
    if (running) {
        std::lock_guard lock(mutex_);
        startOver = otherVersion_;
        running = !startOver;
    }
    const bool complete = running && CommitFile();
    if (complete) {
        record_.Remove();
    } else {
        record_.KeepOrDrop(*file_);
    }
    file_.reset();
    pool_->Clear();
    JobState state = JobState::Running;
    int64_t done = 0;
    {
        std::lock_guard lock(mutex_);
        state = state_;
        done = bytesDone_;
    }
    if (complete) {
        Report(kReportDone, total_, done);
    } else if (state == JobState::Failed) {
        Report(kReportFailed, 0, 0);
    }
    if (startOver) return StartOver(*startOver);
    std::lock_guard lock(mutex_);
    ended_ = true;
}

// Flushes the complete file and renames it onto its target, or where the step before the
// commit says. False when it did not land: the step or the commit failed, or the job was
// stopped during the step.
bool DownloadJob::CommitFile() {
    std::filesystem::path onto;
    if (beforeCommit_) {
        // The step may take seconds: a process that ends meanwhile leaves a record that claims
        // the whole file, and the next start goes straight to the step again.
        (void)record_.ClaimWhole(*file_);
        CommitStep step = RunBeforeCommit();
        if (step.failure) return false;
        onto = std::move(step.target);
    }
    if (StepFailure failure = file_->Commit(onto)) {
        Fail(std::move(*failure));
        return false;
    }
    return true;
}

// Runs the step with a token of the job's stop flag and settles the job by its answer. Failed:
// the job fails and drops its bytes. Cancelled: the job ends as at a stop, keeping them; when it
// was set running again meanwhile (stop, then run), the step runs again; when no stop asked for
// it, the job fails, keeping them.
CommitStep DownloadJob::RunBeforeCommit() {
    for (;;) {
        std::stop_token stop;
        {
            std::lock_guard lock(mutex_);
            if (HaltedLocked()) return {Failure::Cancelled(), {}};
            stop = halt_.Token();
        }
        CommitStep step = beforeCommit_(file_->TemporaryPath(), stop);
        if (!step.failure) return step;
        if (step.failure->kind == FailureKind::Failed) {
            Discard(*step.failure);
            return step;
        }
        {
            std::lock_guard lock(mutex_);
            if (HaltedLocked()) return step;
            if (stop.stop_requested()) continue;
            FailLocked(*step.failure);
        }
        changed_.notify_all();
        return step;
    }
}

}  // namespace tunelark
