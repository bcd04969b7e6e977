#include "platform/ConfigFile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "text/AsciiText.h"

namespace tunelark {
namespace {

bool IsName(const std::string& text) {
    return !text.empty() && std::ranges::all_of(text, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Reads one line into `file`; false with the reason when it is not one the format allows.
bool ReadLine(const std::string& raw, int number, std::string& section, ConfigFile& file,
              std::string& reason) {
    const std::string line = TrimAsciiBlanks(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') return true;
    if (line.front() == '[') {
        section =
            line.back() == ']' ? AsciiLower(TrimAsciiBlanks(line.substr(1, line.size() - 2))) : "";
        if (!IsName(section)) reason = "expected a section name in brackets, as [services]";
        return reason.empty();
    }
    const auto equals = line.find('=');
    const std::string key =
        equals == std::string::npos ? "" : AsciiLower(TrimAsciiBlanks(line.substr(0, equals)));
    if (!IsName(key)) {
        reason = "expected \"key = value\"";
        return false;
    }
    if (section.empty()) {
        reason = "\"" + key + "\" comes before any [section]";
        return false;
    }
    file.entries[section + "." + key] = {Unquoted(TrimAsciiBlanks(line.substr(equals + 1))),
                                         number};
    return true;
}

}  // namespace

std::optional<ConfigFile> ReadConfigFile(const std::filesystem::path& path, std::string& problem) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!std::filesystem::is_regular_file(path, error) || !in) {
        problem = path.string() + ": cannot be read; using the defaults";
        return ConfigFile{};
    }
    ConfigFile file;
    std::string section;
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        std::string reason;
        if (!ReadLine(raw, number, section, file, reason)) {
            problem = path.string() + ":" + std::to_string(number) + ": " + reason +
                      "; the file is ignored and the defaults are used";
            return ConfigFile{};
        }
    }
    return file;
}

std::filesystem::path UserConfigFile() {
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = std::filesystem::current_path() / ".config";
    }
    return base / "tunelark" / "tunelark.conf";
}

}  // namespace tunelark
