/*
 * Parses an INI-style settings file line by line into "section.key" entries, each remembering its
 * line number. ParseConfigLine judges one line on its own. ReadConfigFile adds the one rule that
 * needs context, that a key must come after a section, and gives up on the whole file at the first
 * bad line. UserConfigFile gives the file's usual place under the XDG config folder.
 */
#include "platform/ConfigFile.h"

#include <algorithm>
#include <fstream>

#include "platform/XdgFolder.h"
#include "text/AsciiText.h"

namespace tunelark {
namespace {

// A name is lower-case ASCII letters, digits, "_", "-" and "."; callers lower-case before
// checking, so "Services" passes as "services".
bool IsName(const std::string& text) {
    return !text.empty() && std::ranges::all_of(text, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

// Strips one pair of matching quotes: 'x' gives x, but 'x" and a lone quote stay as they are.
std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

ConfigLine ParseConfigLine(const std::string& raw) {
    using Kind = ConfigLine::Kind;
    const std::string line = TrimAsciiBlanks(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') return {};
    if (line.front() == '[') {
        std::string section =
            line.back() == ']' ? AsciiLower(TrimAsciiBlanks(line.substr(1, line.size() - 2))) : "";
        if (!IsName(section)) {
            return {Kind::Bad, "", "", "expected a section name in brackets, as [services]"};
        }
        return {Kind::Section, std::move(section), "", ""};
    }
    const auto equals = line.find('=');
    // A line with no "=" gets an empty key, which IsName refuses, so the line is reported as Bad.
    std::string key =
        equals == std::string::npos ? "" : AsciiLower(TrimAsciiBlanks(line.substr(0, equals)));
    if (!IsName(key)) return {Kind::Bad, "", "", "expected \"key = value\""};
    return {Kind::Key, std::move(key), Unquoted(TrimAsciiBlanks(line.substr(equals + 1))), ""};
}

OrFailure<ConfigFile> ReadConfigFile(const std::filesystem::path& path) {
    std::error_code error;
    // A missing file, or one whose existence cannot be checked, counts as no file: the defaults
    // apply with no failure.
    if (!std::filesystem::exists(path, error)) return ConfigFile{};
    std::ifstream in(path, std::ios::binary);
    if (!std::filesystem::is_regular_file(path, error) || !in) {
        return Failure::Failed(path.string() + ": cannot be read; using the defaults");
    }
    ConfigFile file;
    std::string section;
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        ConfigLine line = ParseConfigLine(raw);
        if (line.kind == ConfigLine::Kind::Key && section.empty()) {
            line = {ConfigLine::Kind::Bad, "", "",
                    "\"" + line.name + "\" comes before any [section]"};
        }
        if (line.kind == ConfigLine::Kind::Bad) {
            return Failure::Failed(path.string() + ":" + std::to_string(number) + ": " +
                                   line.reason + "; the file is ignored and the defaults are used");
        }
        if (line.kind == ConfigLine::Kind::Section) section = line.name;
        if (line.kind == ConfigLine::Kind::Key) {
            // A key set twice keeps its last value and line number.
            file.entries[section + "." + line.name] = {line.value, number};
        }
    }
    return file;
}

std::filesystem::path UserConfigFile() {
    return XdgBaseFolder(XdgBase::Config, ProcessEnvironment) / "tunelark" / "tunelark.conf";
}

}  // namespace tunelark
