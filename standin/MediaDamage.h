#pragma once

#include <filesystem>

namespace tunelark::standin {

// Copies of a media file spoiled or changed on purpose, for the checks of what arrives. Each writes
// `target` and return false when source cannot be read or target written.

// The first `percent` % (1-99, at least one byte) of source's bytes.
bool WriteCutCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                  int percent);

// Source at its full length with a stretch of `percent` % (1-90) of its bytes in the middle
// overwritten by random bytes; the same random bytes every time.
bool WriteDamagedCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                      int percent);

// Source as another version of itself that still plays the same: in an MP3, every frame
// header's private, copyright and original bits are set from `version` (1 and up), so that
// bytes all through the file differ from every other version's. A file that is not MP3 is
// copied as it is (only its validators tell the versions apart).
bool WriteVersionedCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                        int version);

}  // namespace tunelark::standin
