#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "download/LengthProbe.h"
#include "download/PartRecord.h"

namespace tunelark {

// What an earlier, unfinished download onto a target left: its record when the record and the
// temporary file beside it can be continued, else why not ("" when nothing was left at all).
struct KeptDownload {
    std::optional<PartRecord> record;
    std::string dropReason;
};

// Looks at "<target>.part" and its record: both must be there, the record whole, written for
// this target with this part size, naming a validator, and the file as long as the record says.
[[nodiscard]] KeptDownload LookForKept(const std::filesystem::path& target, int64_t partSize);

// Why the server's file, as the If-Range probe found it, is not the one the record was written
// for; "" when the kept bytes may be continued.
[[nodiscard]] std::string ChangedSince(const PartRecord& kept, const LengthProbeResult& probe);

// Removes the record and the temporary file of an unfinished download onto the target.
void RemoveKept(const std::filesystem::path& target);

}  // namespace tunelark
