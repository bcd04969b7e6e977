#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "download/LengthProbe.h"
#include "download/PartRecord.h"

namespace tunelark {

// What an earlier, unfinished download onto a target left: its record and temporary file when
// they can be continued, else why not ("" when nothing was left at all).
struct KeptDownload {
    std::optional<PartRecord> record;
    std::string dropReason;
    std::filesystem::path temporary;
};

// Looks at the target's temporary names that no running job holds ("<target>.part", and those
// a job used while the first was held: "<target>.1.part", ...). A file and its record can be
// continued when the record is whole, written for this target with this part size, names a
// validator, and the file is as long as the record says; of several, the one that claims the
// most. The reason is the first name's.
[[nodiscard]] KeptDownload LookForKept(const std::filesystem::path& target, int64_t partSize);

// Why the server's file, as the If-Range probe found it, is not the one the record was written
// for; "" when the kept bytes may be continued.
[[nodiscard]] std::string ChangedSince(const PartRecord& kept, const LengthProbeResult& probe);

// Removes what unfinished downloads onto the target kept, except what running jobs hold: the
// first temporary name and its record, and the other names whose record was written for this
// target (a target named "x.1" has "x.1.part" as its first name).
void RemoveKept(const std::filesystem::path& target);

// What a job's beginning is worth saying: "continuing: 19.0 of 48.0 MiB already here", or
// "starting over: " and why the kept bytes were dropped; "" for a plain start.
[[nodiscard]] std::string BeginningText(const JobBeginning& beginning);

}  // namespace tunelark
