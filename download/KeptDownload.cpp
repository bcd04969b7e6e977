/*
 * Finds, judges and removes what unfinished downloads left beside a target, and words how a job
 * begins. LookForKept walks each temporary name no running job holds, has Examine check the file
 * against its part record, and keeps the candidate claiming the most done bytes. ChangedSince then
 * compares that record with the probe's answer, and RemoveKept deletes what is left over.
 */
#include "download/KeptDownload.h"

#include <cstdio>

#include "download/PartFile.h"

namespace tunelark {

namespace {

// Whether the kept file under one temporary name can be continued.
KeptDownload Examine(const std::filesystem::path& target, const std::filesystem::path& temporary,
                     int64_t partSize) {
    std::error_code error;
    if (!std::filesystem::exists(RecordPathOf(temporary), error)) {
        return {std::nullopt, "the unfinished file has no part record", temporary};
    }
    OrFailure<PartRecord> read = ReadRecord(RecordPathOf(temporary));
    if (auto* failure = std::get_if<Failure>(&read)) {
        return {std::nullopt, failure->reason, temporary};
    }
    PartRecord& record = std::get<PartRecord>(read);
    std::string reason;
    // The checks run in order and the first that fails gives the reason; a size that cannot be
    // read counts as a wrong length.
    if (record.target != target.string()) {
        reason = "the part record was written for another file";
    } else if (record.partSize != partSize) {
        reason = "the part record counts other parts";
    } else if (record.validators.Empty()) {
        reason = "the server gave no ETag or date to check the kept bytes against";
    } else if (const std::uintmax_t size = std::filesystem::file_size(temporary, error);
               error || static_cast<int64_t>(size) != record.total) {
        reason = "the unfinished file is not as long as its record says";
    }
    if (!reason.empty()) return {std::nullopt, std::move(reason), temporary};
    return {std::move(record), {}, temporary};
}

}  // namespace

KeptDownload LookForKept(const std::filesystem::path& target, int64_t partSize) {
    KeptDownload best;
    for (int attempt = 0; attempt < PartFile::kTemporaryNames; ++attempt) {
        const std::filesystem::path temporary = PartFile::TemporaryName(target, attempt);
        std::error_code error;
        if (!std::filesystem::is_regular_file(temporary, error) || PartFile::InUse(temporary)) {
            continue;
        }
        KeptDownload found = Examine(target, temporary, partSize);
        if (!found.record) {
            // Only the first name's reason is kept; a later name that cannot be continued says
            // nothing.
            if (attempt == 0) best.dropReason = std::move(found.dropReason);
        } else if (!best.record || found.record->DoneBytes() > best.record->DoneBytes()) {
            best.record = std::move(found.record);
            best.temporary = std::move(found.temporary);
        }
    }
    // A usable candidate clears the first name's reason, so a found record always comes with an
    // empty reason.
    if (best.record) best.dropReason.clear();
    return best;
}

std::string ChangedSince(const PartRecord& kept, const LengthProbeResult& probe) {
    const Validators& now = probe.validators;
    // A 200 to the If-Range probe already means a changed file, before length, ETag or date are
    // compared.
    if (!probe.unchanged) return "the server sent the whole file again (it has changed)";
    if (probe.length != kept.total) return "the file on the server has another length now";
    if (kept.validators.TagDiffers(now)) return "the file on the server has another ETag now";
    if (kept.validators.DateDiffers(now)) return "the file on the server was modified since";
    return {};
}

void RemoveKept(const std::filesystem::path& target) {
    for (int attempt = 0; attempt < PartFile::kTemporaryNames; ++attempt) {
        const std::filesystem::path temporary = PartFile::TemporaryName(target, attempt);
        // The first name is removed whatever its record says; later names only when their record
        // names this target, since they may be another target's first name.
        if (attempt > 0) {
            const OrFailure<PartRecord> read = ReadRecord(RecordPathOf(temporary));
            const auto* record = std::get_if<PartRecord>(&read);
            if (!record || record->target != target.string()) continue;
        }
        (void)PartFile::RemoveUnlessInUse(temporary);
    }
}

std::string BeginningText(const JobBeginning& beginning) {
    if (!beginning.restartReason.empty()) return "starting over: " + beginning.restartReason;
    // No restart reason and nothing kept is a plain start: empty text.
    if (beginning.keptBytes <= 0) return {};
    constexpr double kMebibyte = 1024.0 * 1024.0;
    // snprintf truncates to the buffer. For example, 19922944 of 50331648 bytes give "19.0 of 48.0
    // MiB".
    char text[96];
    std::snprintf(text, sizeof text, "continuing: %.1f of %.1f MiB already here",
                  static_cast<double>(beginning.keptBytes) / kMebibyte,
                  static_cast<double>(beginning.totalBytes) / kMebibyte);
    return text;
}

}  // namespace tunelark
