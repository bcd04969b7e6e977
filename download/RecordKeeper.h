#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "download/PartFile.h"
#include "download/PartRecord.h"
#include "download/WriteBehind.h"

namespace tunelark {

// A job's bookkeeping of its parts: how many bytes of each are written, and the part record
// beside the temporary file, which claims a part only once its bytes are on disk (after the
// write-behind's flush), so that a later start can continue the job. Used from the job's
// workers, its write-behind and its manager. Its lock is a leaf, taken under the job's; the
// record's writes are ordered by a lock of their own, taken before it and never under the
// job's.
class RecordKeeper final {
public:
    // A record is rewritten at most this often while the job runs (a write and a rename cost
    // about 0.2 ms; on a fast path parts end far more often): a crash loses at most this much.
    static constexpr std::chrono::milliseconds kInterval{100};

    // `record` names the file's validators and the parts already on disk (none for a new
    // file); it is written to `path`. Without a validator nothing is kept: a later start could
    // not tell whether the file changed.
    RecordKeeper(PartRecord record, int64_t total, int64_t partSize, std::filesystem::path path);
    RecordKeeper(const RecordKeeper&) = delete;
    RecordKeeper& operator=(const RecordKeeper&) = delete;

    [[nodiscard]] const Validators& FileValidators() const { return validators_; }
    // The bytes of the parts on disk at the start.
    [[nodiscard]] int64_t KeptBytes() const { return keptBytes_; }

    // Bytes [offset, offset + size) were written; each byte of a run is written once.
    void Wrote(int64_t offset, int64_t size);
    // The ranges go to a fresh address: the next record names it.
    void Readdress(std::string address);
    // The kept bytes belong to another file: nothing is kept at the end.
    void Discard();
    // The parts' bookkeeping no longer holds (the file is rewritten from its first byte as one
    // stream): the record goes, and a claim under way is not written.
    void Forget();

    // For the write-behind: before a flush, notes the parts whole; after it, claims them.
    [[nodiscard]] DurableParts Durable();
    // Flushes the file and claims every part whole by now. False when there is nothing to
    // keep: no part is whole, no record is kept, the bytes are discarded, or the flush failed.
    [[nodiscard]] bool ClaimWhole(const PartFile& file);
    // A job that did not complete keeps its temporary file and a record of the parts on disk
    // for the next start onto its target, when it has any; otherwise both go.
    void KeepOrDrop(PartFile& file);
    // The record goes (the file was committed).
    void Remove();

private:
    [[nodiscard]] std::vector<bool> WholePartsLocked() const;
    // Claims the parts in the record, unless the bookkeeping started over since they were
    // counted or (unless `last`) the record was written a moment ago.
    void Claim(const std::vector<bool>& done, uint64_t generation, bool last);

    const int64_t total_;
    const int64_t partSize_;
    const std::filesystem::path path_;
    const Validators validators_;
    int64_t keptBytes_ = 0;

    // Orders the record's writes and its removal: a removal comes after a write that passed
    // its checks before it, never before.
    std::mutex writing_;
    mutable std::mutex mutex_;
    std::vector<int64_t> partBytes_;  // bytes written per part
    PartRecord record_;               // its done flags are what the record on disk claims
    bool keep_ = true;                // false once the parts' bookkeeping no longer holds
    bool discard_ = false;            // the kept bytes belong to another file
    uint64_t generation_ = 0;         // a restart of the bookkeeping makes it older
    std::chrono::steady_clock::time_point written_{};  // when the record was written last
};

}  // namespace tunelark
