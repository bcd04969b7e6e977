#pragma once

#include <filesystem>
#include <string>

#include "platform/Failure.h"

namespace tunelark {

// Replaces `file` with `text` in one step: a temporary file in the same folder (given `access`,
// by default its owner's alone, before a byte is written), flushed to the disk, renamed over the
// file, and the folder flushed. On any failure the temporary file is removed, the old file is
// left whole, and the reason is returned. Two writers at once: the last rename wins whole.
[[nodiscard]] StepFailure WriteFileAtomically(
    const std::filesystem::path& file, const std::string& text,
    std::filesystem::perms access = std::filesystem::perms::owner_read |
                                    std::filesystem::perms::owner_write);

}  // namespace tunelark
