#include "download/KeptDownload.h"

#include "download/PartFile.h"

namespace tunelark {

KeptDownload LookForKept(const std::filesystem::path& target, int64_t partSize) {
    const std::filesystem::path temporary = PartFile::FirstTemporaryName(target);
    std::error_code error;
    const bool hasFile = std::filesystem::is_regular_file(temporary, error);
    const bool hasRecord = std::filesystem::exists(RecordPathOf(temporary), error);
    if (!hasFile) return {};
    if (!hasRecord) return {std::nullopt, "the unfinished file has no part record"};
    OrFailure<PartRecord> read = ReadRecord(RecordPathOf(temporary));
    if (auto* failure = std::get_if<DownloadFailure>(&read)) return {std::nullopt, failure->reason};
    PartRecord& record = std::get<PartRecord>(read);
    if (record.target != target.string()) {
        return {std::nullopt, "the part record was written for another file"};
    }
    if (record.partSize != partSize) return {std::nullopt, "the part record counts other parts"};
    if (record.validators.Empty()) {
        return {std::nullopt, "the server gave no ETag or date to check the kept bytes against"};
    }
    const std::uintmax_t size = std::filesystem::file_size(temporary, error);
    if (error || static_cast<int64_t>(size) != record.total) {
        return {std::nullopt, "the unfinished file is not as long as its record says"};
    }
    return {std::move(record), {}};
}

std::string ChangedSince(const PartRecord& kept, const LengthProbeResult& probe) {
    const Validators& now = probe.validators;
    if (!probe.unchanged) return "the server sent the whole file again (it has changed)";
    if (probe.length != kept.total) return "the file on the server has another length now";
    if (!kept.validators.etag.empty() && !now.etag.empty() && kept.validators.etag != now.etag) {
        return "the file on the server has another ETag now";
    }
    if (!kept.validators.lastModified.empty() && !now.lastModified.empty() &&
        kept.validators.lastModified != now.lastModified) {
        return "the file on the server was modified since";
    }
    return {};
}

void RemoveKept(const std::filesystem::path& target) {
    const std::filesystem::path temporary = PartFile::FirstTemporaryName(target);
    std::error_code ignored;
    std::filesystem::remove(RecordPathOf(temporary), ignored);
    std::filesystem::remove(temporary, ignored);
}

}  // namespace tunelark
