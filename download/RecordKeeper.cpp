/*
 * Counts the bytes written into each part and keeps a part record on disk that claims only parts
 * flushed whole. Wrote adds bytes under mutex_. Durable's outer function runs before a flush and
 * notes the whole parts and the generation; the function it returns runs after the flush and
 * writes them through Claim, at most once per kInterval unless the claim is the last one. Forget
 * raises generation_, so notes taken before it are dropped. writing_ is always taken before
 * mutex_.
 */
#include "download/RecordKeeper.h"

#include <algorithm>

namespace tunelark {

RecordKeeper::RecordKeeper(PartRecord record, int64_t total, int64_t partSize,
                           std::filesystem::path path)
    : total_(total),
      partSize_(partSize),
      path_(std::move(path)),
      validators_(record.validators),
      partBytes_(static_cast<size_t>(std::max<int64_t>((total + partSize - 1) / partSize, 0))),
      record_(std::move(record)),
      keep_(!validators_.Empty()) {
    record_.total = total_;
    record_.partSize = partSize_;
    // A record with another part count is padded with false or cut to this count.
    record_.done.resize(partBytes_.size(), false);
    for (size_t part = 0; part < partBytes_.size(); ++part) {
        if (!record_.done[part]) continue;
        // The last part may be short: with total 10 and part size 4, part 2 holds min(4, 10 - 8) =
        // 2 bytes.
        partBytes_[part] =
            std::min<int64_t>(partSize_, total_ - static_cast<int64_t>(part) * partSize_);
        keptBytes_ += partBytes_[part];
    }
}

void RecordKeeper::Wrote(int64_t offset, int64_t size) {
    std::lock_guard lock(mutex_);
    // A run is split at part boundaries: offset 3, size 6 and part size 4 add 1 byte to part 0, 4
    // to part 1 and 1 to part 2.
    for (int64_t at = offset; at < offset + size;) {
        const int64_t part = at / partSize_;
        const int64_t end = std::min(offset + size, (part + 1) * partSize_);
        partBytes_[static_cast<size_t>(part)] += end - at;
        at = end;
    }
}

void RecordKeeper::Readdress(std::string address) {
    std::lock_guard lock(mutex_);
    record_.address = std::move(address);
}

void RecordKeeper::Discard() {
    std::lock_guard lock(mutex_);
    discard_ = true;
}

void RecordKeeper::Forget() {
    {
        std::lock_guard lock(mutex_);
        keep_ = false;
        ++generation_;
        std::fill(partBytes_.begin(), partBytes_.end(), 0);
    }
    // Remove takes writing_, which must not be taken under mutex_, so it runs after the scoped
    // lock.
    Remove();
}

std::vector<bool> RecordKeeper::WholePartsLocked() const {
    std::vector<bool> done(partBytes_.size(), false);
    for (size_t part = 0; part < partBytes_.size(); ++part) {
        const int64_t length =
            std::min<int64_t>(partSize_, total_ - static_cast<int64_t>(part) * partSize_);
        done[part] = partBytes_[part] >= length;
    }
    return done;
}

DurableParts RecordKeeper::Durable() {
    return [this]() -> std::function<void()> {
        std::vector<bool> done;
        uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            // With nothing kept, the write-behind gets no claim to run after its flush.
            if (!keep_) return nullptr;
            done = WholePartsLocked();
            generation = generation_;
        }
        return [this, done = std::move(done), generation] { Claim(done, generation, false); };
    };
}

// A record that cannot be written leaves the old one, which claims less: nothing is lost but
// the continuation of those parts.
void RecordKeeper::Claim(const std::vector<bool>& done, uint64_t generation, bool last) {
    std::lock_guard writing(writing_);
    PartRecord record;
    {
        std::lock_guard lock(mutex_);
        // A stale generation or an unchanged claim writes nothing.
        if (!keep_ || generation != generation_ || done == record_.done) return;
        const auto now = std::chrono::steady_clock::now();
        // Between flushes the record is rewritten at most once per kInterval; the last claim
        // always passes.
        if (!last && now - written_ < kInterval) return;
        written_ = now;
        record_.done = done;
        record = record_;
    }
    (void)WriteRecord(path_, record);
}

bool RecordKeeper::ClaimWhole(const PartFile& file) {
    std::vector<bool> done;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        done = WholePartsLocked();
        generation = generation_;
        if (!keep_ || discard_ || std::find(done.begin(), done.end(), true) == done.end()) {
            return false;
        }
    }
    // Parts are claimed only once their bytes are flushed, so the record never claims bytes that
    // are not on disk.
    if (!file.FlushWritten()) return false;
    Claim(done, generation, true);
    return true;
}

void RecordKeeper::KeepOrDrop(PartFile& file) {
    if (ClaimWhole(file)) {
        file.Keep();
        return;
    }
    // With nothing to keep, only the record goes here.
    Remove();
}

void RecordKeeper::Remove() {
    std::lock_guard writing(writing_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

}  // namespace tunelark
