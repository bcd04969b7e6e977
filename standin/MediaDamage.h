#pragma once

#include <filesystem>

namespace tunelark::standin {

// Copies of a media file spoiled on purpose, for the checks of what arrives. Both write
// `target` and return false when source cannot be read or target written.

// The first `percent` % (1-99, at least one byte) of source's bytes.
bool WriteCutCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                  int percent);

// Source at its full length with a stretch of `percent` % (1-90) of its bytes in the middle
// overwritten by random bytes; the same random bytes every time.
bool WriteDamagedCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                      int percent);

}  // namespace tunelark::standin
