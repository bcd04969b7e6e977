// The job's part record: which parts are whole, which are on disk, and what is kept at the end.
#include <algorithm>

#include "download/DownloadJob.h"

namespace tunelark {
namespace {

// A record is rewritten at most this often while the job runs (a write and a rename cost about
// 0.2 ms; on a fast path parts end far more often): a crash loses at most this much more.
constexpr std::chrono::milliseconds kRecordInterval{100};

}  // namespace

std::vector<bool> DownloadJob::CompletePartsLocked() const {
    std::vector<bool> done(partBytes_.size(), false);
    for (size_t part = 0; part < partBytes_.size(); ++part) {
        const int64_t length =
            std::min<int64_t>(kPartSize, total_ - static_cast<int64_t>(part) * kPartSize);
        done[part] = partBytes_[part] >= length;
    }
    return done;
}

// Counts written bytes to the parts they fall in; each byte of a run is written once.
void DownloadJob::MarkWrittenLocked(int64_t offset, int64_t size) {
    for (int64_t at = offset; at < offset + size;) {
        const int64_t part = at / kPartSize;
        const int64_t end = std::min(offset + size, (part + 1) * kPartSize);
        partBytes_[static_cast<size_t>(part)] += end - at;
        at = end;
    }
}

// Before each flush of the write-behind: the parts whole by then are on disk after it.
DurableParts DownloadJob::RecordKeeping() {
    return [this]() -> std::function<void()> {
        std::vector<bool> done;
        uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            if (!keepRecord_) return nullptr;
            done = CompletePartsLocked();
            generation = recordGeneration_;
        }
        return
            [this, done = std::move(done), generation] { WriteRecordOf(done, generation, false); };
    };
}

// Claims the parts in the record, unless the bookkeeping started over since they were counted
// or (unless `last`) the record was written a moment ago. A record that cannot be written
// leaves the old one, which claims less: nothing is lost but the continuation of those parts.
void DownloadJob::WriteRecordOf(const std::vector<bool>& done, uint64_t generation, bool last) {
    // Held across the check and the write, so that a restart's removal of the record comes
    // after a write that passed the check before it, never before.
    std::lock_guard writing(recordMutex_);
    PartRecord record;
    {
        std::lock_guard lock(mutex_);
        if (!keepRecord_ || generation != recordGeneration_ || done == record_.done) return;
        const Clock::time_point now = Clock::now();
        if (!last && now - lastRecord_ < kRecordInterval) return;
        lastRecord_ = now;
        record_.done = done;
        record_.address = address_;
        record = record_;
    }
    (void)WriteRecord(recordPath_, record);
}

// Flushes the file and claims in the record every part whole by now. False when there is
// nothing to keep: no part is whole, no record is kept (no validator, or the bookkeeping no
// longer holds), the bytes are dropped, or the flush failed.
bool DownloadJob::ClaimWholeParts() {
    std::vector<bool> done;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        done = CompletePartsLocked();
        generation = recordGeneration_;
        if (!keepRecord_ || discardKept_ ||
            std::find(done.begin(), done.end(), true) == done.end()) {
            return false;
        }
    }
    if (!file_->FlushWritten()) return false;
    WriteRecordOf(done, generation, true);
    return true;
}

// A job that did not complete keeps its temporary file and a record of the parts on disk for
// the next start onto its target, when it has any; otherwise both go.
void DownloadJob::KeepOrDrop() {
    if (ClaimWholeParts()) {
        file_->Keep();
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(recordPath_, ignored);
}

}  // namespace tunelark
