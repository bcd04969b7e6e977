#include "download/DownloadJob.h"

#include <algorithm>
#include <system_error>

namespace tunelark {
namespace {

int32_t PartCount(int64_t total) {
    return static_cast<int32_t>((total + kPartSize - 1) / kPartSize);
}

}  // namespace

int32_t JobThreads(int32_t threadLimit, int64_t total) {
    return std::clamp(threadLimit, 1, std::max(PartCount(total), 1));
}

DownloadJob::DownloadJob(JobSetup setup)
    : number_(setup.number),
      total_(setup.total),
      threadLimit_(JobThreads(setup.threadLimit, setup.total)),
      callback_(std::move(setup.callback)),
      settings_(setup.settings),
      beforeCommit_(std::move(setup.beforeCommit)),
      file_(std::move(setup.file)),
      pool_(setup.pool ? std::move(setup.pool) : std::make_unique<EasyPool>()),
      opening_(std::move(setup.opening)),
      openingFrom_(setup.openingFrom),
      openingLength_(setup.openingLength > 0 ? setup.openingLength : setup.total),
      screen_(std::move(setup.screen), setup.total),
      record_(std::move(setup.record), setup.total, kPartSize,
              file_ ? RecordPathOf(file_->TemporaryPath()) : std::filesystem::path()),
      plan_(std::move(setup.plan)),
      bytesDone_(record_.KeptBytes()),
      beginning_(std::move(setup.beginning)),
      renewal_(std::move(setup.partAddress), std::move(setup.freshAddress),
               std::move(setup.startOver), setup.round, record_.FileValidators(), setup.total,
               settings_, halt_) {
    // The opening reply serves the first run only if it starts where that run does.
    if (opening_ && (plan_.RunCount() == 0 || plan_.At(0).written != openingFrom_)) {
        opening_.reset();
    }
}

DownloadJob::~DownloadJob() {
    SetState(JobState::Stopped);
    if (manager_.joinable()) manager_.join();
}

StepFailure DownloadJob::Launch() {
    try {
        manager_ = std::thread(&DownloadJob::Manage, this);
        return std::nullopt;
    } catch (const std::system_error& failure) {
        return Failure::Failed(std::string("cannot start the job's thread: ") + failure.what());
    }
}

bool DownloadJob::SetState(JobState state) {
    {
        std::lock_guard lock(mutex_);
        if (successor_) return successor_->SetState(state);
        if (ended_) return false;
        state_ = state;
        halt_.Set(HaltedLocked());
    }
    changed_.notify_all();
    return true;
}

bool DownloadJob::StopThenRun() {
    {
        std::lock_guard lock(mutex_);
        if (successor_) return successor_->StopThenRun();
        if (ended_) return false;
        // The transfers under way stop (their token), while the job never reads as stopped:
        // a worker, or the hand-out of the first runs, that looked at the state between a stop
        // and a run took the stop for the job's end and left its run undone.
        halt_.Set(true);
        state_ = JobState::Running;
        halt_.Set(HaltedLocked());
    }
    changed_.notify_all();
    return true;
}

bool DownloadJob::Ended() const {
    std::lock_guard lock(mutex_);
    return successor_ ? successor_->Ended() : ended_;
}

JobBeginning DownloadJob::Beginning() const {
    std::lock_guard lock(mutex_);
    if (!successor_) return beginning_;
    JobBeginning beginning = successor_->Beginning();
    if (beginning.restartReason.empty()) beginning.restartReason = startOverReason_;
    return beginning;
}

std::string DownloadJob::FailureReason() const {
    std::lock_guard lock(mutex_);
    if (successor_) return successor_->FailureReason();
    return failure_ ? failure_->reason : std::string();
}

void DownloadJob::Manage() {
    writeBehind_ = WriteBehind::Start(*file_, record_.Durable());
    // The first runs, one per worker; the workers take the others as theirs end. The ranged
    // runs first: each waits a round trip or more for its first byte, while the first run's
    // bytes (the probe's reply, where it is read on) are already waiting.
    int32_t first = 0;
    {
        std::lock_guard lock(mutex_);
        first = plan_.Begin(threadLimit_);
    }
    for (int32_t run = 1; run < first && HandOut(run); ++run) {
    }
    if (first > 0) HandOut(0);
    WaitForWorkers();
    if (NeedsSingleStream() && HandOut(kWholeFile)) WaitForWorkers();
    Finish();
}

// Starts the worker for a run (kWholeFile: the whole file as one stream) once the limit and
// the state allow; the worker counts as active from here on.
bool DownloadJob::HandOut(int32_t run) {
    ReapFinishedWorkers();
    Lock lock(mutex_);
    changed_.wait(lock, [&] {
        return HaltedLocked() || (run != kWholeFile && singleStream_) ||
               (state_ != JobState::Paused && activeWorkers_ < threadLimit_);
    });
    if (HaltedLocked() || (run != kWholeFile && singleStream_)) return false;
    Worker& worker = workers_.emplace_back();
    try {
        worker.thread = std::thread(&DownloadJob::Work, this, &worker, run);
    } catch (const std::system_error& failure) {
        workers_.pop_back();
        FailLocked(Failure::Failed(std::string("cannot start a worker: ") + failure.what()));
        return false;
    }
    ++activeWorkers_;
    return true;
}

void DownloadJob::ReapFinishedWorkers() {
    std::list<Worker> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            auto next = std::next(it);
            if (it->finished) finished.splice(finished.end(), workers_, it);
            it = next;
        }
    }
    for (Worker& worker : finished) worker.thread.join();
}

void DownloadJob::WaitForWorkers() {
    {
        Lock lock(mutex_);
        changed_.wait(lock, [&] { return activeWorkers_ == 0; });
    }
    ReapFinishedWorkers();
}

bool DownloadJob::NeedsSingleStream() {
    std::lock_guard lock(mutex_);
    return singleStream_ && !HaltedLocked();
}

// The state the job ends in. A paused job stays paused until resumed or stopped; a job that
// is still running but lacks bytes has failed, unless it is to start over.
JobState DownloadJob::SettledState() {
    Lock lock(mutex_);
    changed_.wait(lock, [&] { return state_ != JobState::Paused; });
    if (state_ == JobState::Running && bytesDone_ != total_ && !otherVersion_) {
        FailLocked(Failure::Failed("only " + std::to_string(bytesDone_) + " of " +
                                   std::to_string(total_) + " bytes arrived"));
    }
    return state_;
}

void DownloadJob::Report(int32_t status, int64_t total, int64_t done) const {
    if (callback_) callback_(number_, status, total, done);
}

bool DownloadJob::HaltedLocked() const {
    return state_ == JobState::Stopped || state_ == JobState::Failed || otherVersion_.has_value();
}

void DownloadJob::FailLocked(Failure failure) {
    state_ = JobState::Failed;
    halt_.Set(true);
    if (!failure_) failure_ = std::move(failure);
}

void DownloadJob::Fail(Failure failure) {
    {
        std::lock_guard lock(mutex_);
        FailLocked(std::move(failure));
    }
    changed_.notify_all();
}

void DownloadJob::Discard(Failure failure) {
    {
        std::lock_guard lock(mutex_);
        record_.Discard();
        FailLocked(std::move(failure));
    }
    changed_.notify_all();
}

}  // namespace tunelark
