#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Failure.h"

namespace tunelark {

// The remote file's validators as a reply gave them: a strong ETag (a weak one cannot say that
// two byte ranges belong together) and the Last-Modified date; either may be empty.
struct Validators {
    std::string etag;
    std::string lastModified;

    // What an If-Range line carries: the ETag, else the date; "" when there is neither.
    [[nodiscard]] const std::string& IfRangeValue() const {
        return etag.empty() ? lastModified : etag;
    }
    [[nodiscard]] bool Empty() const { return etag.empty() && lastModified.empty(); }
    // Whether `other` names another version: an ETag, or a date, that both carry and that
    // differ. One that only one side carries contradicts nothing.
    [[nodiscard]] bool TagDiffers(const Validators& other) const {
        return !etag.empty() && !other.etag.empty() && etag != other.etag;
    }
    [[nodiscard]] bool DateDiffers(const Validators& other) const {
        return !lastModified.empty() && !other.lastModified.empty() &&
               lastModified != other.lastModified;
    }
};

// What an unfinished download keeps beside its temporary file so that a later start can
// continue it: where the bytes came from, for which target, the file's length and validators,
// the part size, and which parts are on disk.
struct PartRecord {
    std::string address;
    std::string target;
    int64_t total = 0;
    int64_t partSize = 0;
    Validators validators;
    std::vector<bool> done;  // one flag per part

    [[nodiscard]] int64_t DoneBytes() const;
};

// The record's text: one "name length:value" line per field and a checksum line over all of
// them, so that a record cut short or garbled is told from a good one.
[[nodiscard]] std::string RecordText(const PartRecord& record);
// The record, or why the text is not a whole, consistent one.
[[nodiscard]] OrFailure<PartRecord> ParseRecord(std::string_view text);

// "<temporary>.record".
[[nodiscard]] std::filesystem::path RecordPathOf(const std::filesystem::path& temporary);
// Reads and parses a record; why not when it is missing, unreadable or damaged.
[[nodiscard]] OrFailure<PartRecord> ReadRecord(const std::filesystem::path& path);
// Replaces the record at once (a new file renamed over the old one), so that a reader or a
// crash finds either the old record or the new one whole. Not flushed: after a power cut the
// checksum tells a record that did not reach the disk.
[[nodiscard]] StepFailure WriteRecord(const std::filesystem::path& path, const PartRecord& record);

}  // namespace tunelark
