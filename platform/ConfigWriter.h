#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"

namespace tunelark {

// One key to set ("section.key" and its value) or, with no value, to take out of the file.
struct SettingChange {
    std::string key;
    std::optional<std::string> value;
};

// The file's text with the changes made: a key's line (its last, the one that counts) gets the
// new value; a new key goes after the last line of its section, a new section at the end.
// Comments, blank lines, unknown keys and their order stay as they were. A failure naming the
// line when the text is not one the reader takes.
[[nodiscard]] OrFailure<std::string> EditConfigText(const std::string& text,
                                                    const std::vector<SettingChange>& changes);

// Why the change cannot be saved, nothing when it can: an unknown key, a value its setting
// refuses (CheckSetting), or a folder that cannot be made (its nearest existing parent is not a
// folder this user may write in). A password is never repeated in it.
[[nodiscard]] StepFailure CheckChange(const SettingChange& change);

// Checks every change (CheckChange), edits the file's text and writes it atomically
// (AtomicFile.h). On a failure its reason is the message to show; the file is then unchanged.
[[nodiscard]] StepFailure SaveSettings(const std::filesystem::path& file,
                                       const std::vector<SettingChange>& changes);

}  // namespace tunelark
