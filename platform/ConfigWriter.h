#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tunelark {

// One key to set ("section.key" and its value) or, with no value, to take out of the file.
struct SettingChange {
    std::string key;
    std::optional<std::string> value;
};

// The file's text with the changes made: a key's line (its last, the one that counts) gets the
// new value; a new key goes after the last line of its section, a new section at the end.
// Comments, blank lines, unknown keys and their order stay as they were. nullopt, with
// `problem` naming the line, when the text is not one the reader takes.
[[nodiscard]] std::optional<std::string> EditConfigText(const std::string& text,
                                                        const std::vector<SettingChange>& changes,
                                                        std::string& problem);

// Why the change cannot be saved ("" when it can): an unknown key, a value its setting refuses
// (CheckSetting), or a folder that cannot be made (its nearest existing parent is not a folder
// this user may write in). A password is never repeated in it.
[[nodiscard]] std::string CheckChange(const SettingChange& change);

// Checks every change (CheckChange), edits the file's text and writes it atomically
// (AtomicFile.h). "" on success, else the message to show; the file is then unchanged.
[[nodiscard]] std::string SaveSettings(const std::filesystem::path& file,
                                       const std::vector<SettingChange>& changes);

}  // namespace tunelark
