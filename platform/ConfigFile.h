#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Failure.h"

namespace tunelark {

// One value of the configuration file with the line it came from, for the reports.
struct ConfigEntry {
    std::string value;
    int line = 0;
};

// The settings of an INI file, "section.key" -> entry. Blank lines and lines starting with "#"
// or ";" are comments; "[section]" starts a section; "key = value" sets a key of the current
// section. Keys and sections are lower-cased; values are trimmed and may be quoted.
struct ConfigFile {
    std::map<std::string, ConfigEntry> entries;
};

// One line of the file as the format reads it.
struct ConfigLine {
    enum class Kind { Blank, Section, Key, Bad };
    Kind kind = Kind::Blank;  // Blank: empty or a comment
    std::string name;         // Section: its name; Key: the key; both lower-cased
    std::string value;        // Key: trimmed and unquoted
    std::string reason;       // Bad: why
};
[[nodiscard]] ConfigLine ParseConfigLine(const std::string& raw);

// Reads the file; no entries when it does not exist. When it cannot be read, or a line is
// neither a comment, a section nor a key = value, the whole file is set aside, so that only the
// defaults apply: the failure says which line and why, for the reports.
[[nodiscard]] OrFailure<ConfigFile> ReadConfigFile(const std::filesystem::path& file);

// $XDG_CONFIG_HOME/tunelark/tunelark.conf, or ~/.config/tunelark/tunelark.conf.
[[nodiscard]] std::filesystem::path UserConfigFile();

}  // namespace tunelark
