/*
 * Edits the settings file on its own text, so the comments and layout the user wrote survive a
 * save. SaveSettings first checks every change with CheckChange and then reads the current text.
 * EditConfigText parses that text with the same line parser the reader uses and applies each
 * change through Apply. WriteFileAtomically then writes the result. Problem words every failure as
 * a message for the user.
 */
#include "platform/ConfigWriter.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/ConfigFile.h"
#include "platform/ServiceConfig.h"

namespace tunelark {
namespace {

// One line of the file as read; its text is written back unchanged unless Apply replaces it.
struct Line {
    std::string text;
    ConfigLine parsed;
    std::string section;  // the section the line is in
};

// Quoted when the reader would otherwise trim it or take its own quotes off.
std::string Written(const std::string& value) {
    // Without quotes, an empty value, one with blanks at either end, or one starting with a quote
    // would read back differently. A value starting with ' is wrapped in double quotes, which the
    // reader takes off as a pair.
    const bool quote = value.empty() || value.front() == ' ' || value.front() == '\t' ||
                       value.back() == ' ' || value.back() == '\t' || value.front() == '"' ||
                       value.front() == '\'';
    return quote ? "\"" + value + "\"" : value;
}

void Apply(std::vector<Line>& lines, const SettingChange& change) {
    const auto dot = change.key.find('.');
    const std::string section = change.key.substr(0, dot);
    const std::string key = change.key.substr(dot + 1);
    const std::string written = change.value ? key + " = " + Written(*change.value) : "";
    std::optional<size_t> existing;
    std::optional<size_t> sectionEnd;  // the section's last line that is not a comment
    // Finds the last line of the key in its section, which is the one the reader keeps. It also
    // finds the section's last line that is not a comment, which is the [section] header itself
    // when the section has no keys yet.
    for (size_t index = 0; index < lines.size(); ++index) {
        const Line& line = lines[index];
        if (line.section != section || line.parsed.kind == ConfigLine::Kind::Blank) continue;
        sectionEnd = index;
        if (line.parsed.kind == ConfigLine::Kind::Key && line.parsed.name == key) existing = index;
    }
    if (existing) {
        if (change.value) {
            // Only the last line of a duplicated key is touched; earlier copies are kept as they
            // are.
            lines[*existing].text = written;
        } else {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*existing));
        }
        return;
    }
    if (!change.value) return;
    const Line added{written, {ConfigLine::Kind::Key, key, *change.value, ""}, section};
    if (sectionEnd) {
        // Going after the last setting rather than at the end of the section keeps trailing
        // comments and blank lines below the new key.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd) + 1, added);
        return;
    }
    // A blank line separates the new section from a last line that is not empty.
    if (!lines.empty() && !lines.back().text.empty()) lines.push_back({"", {}, ""});
    lines.push_back({"[" + section + "]", {ConfigLine::Kind::Section, section, "", ""}, section});
    lines.push_back(added);
}

// A folder that is there, or whose nearest existing parent is a folder this user may write in.
bool CanBeMade(const std::filesystem::path& folder) {
    std::error_code error;
    // Walks up to the nearest existing path. The folder itself only needs to be a directory; an
    // ancestor must also let this user make entries in it (W_OK and X_OK). The loop stops at the
    // root, whose parent is itself.
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        if (std::filesystem::exists(at, error)) {
            return std::filesystem::is_directory(at, error) &&
                   (at == folder || ::access(at.c_str(), W_OK | X_OK) == 0);
        }
        if (at == at.parent_path()) break;
    }
    return false;
}

Failure Problem(const std::filesystem::path& file, const std::string& why) {
    return Failure::Failed("cannot save the settings to " + file.string() + ": " + why +
                           "; the settings in use are unchanged");
}

}  // namespace

OrFailure<std::string> EditConfigText(const std::string& text,
                                      const std::vector<SettingChange>& changes) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string section;
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        ConfigLine parsed = ParseConfigLine(raw);
        if (parsed.kind == ConfigLine::Kind::Key && section.empty()) {
            parsed = {ConfigLine::Kind::Bad, "", "", "a key before any [section]"};
        }
        if (parsed.kind == ConfigLine::Kind::Bad) {
            return Failure::Failed("line " + std::to_string(number) + " is not a setting (" +
                                   parsed.reason + "); correct or remove it first");
        }
        if (parsed.kind == ConfigLine::Kind::Section) section = parsed.name;
        // Each line keeps the section it is in, and a [section] line counts as in its own section,
        // so Apply can find the header.
        lines.push_back({raw, std::move(parsed), section});
    }
    for (const SettingChange& change : changes) Apply(lines, change);
    std::string edited;
    // Every line is written back ending in a newline, so text that had no final newline gains one.
    for (const Line& line : lines) edited += line.text + "\n";
    return edited;
}

StepFailure CheckChange(const SettingChange& change) {
    const SettingInfo* setting = FindSetting(change.key);
    if (setting == nullptr) return Failure::Failed("unknown setting \"" + change.key + "\"");
    if (!change.value) return std::nullopt;
    const std::string shown =
        setting->kind == SettingKind::Secret ? "the value" : "\"" + *change.value + "\"";
    const auto checked = CheckSetting(setting->kind, *change.value, ProcessEnvironment);
    if (const auto* refused = std::get_if<Failure>(&checked)) {
        return Failure::Failed(change.key + ": " + shown + " " + refused->reason);
    }
    // The folder check uses the value as CheckSetting returned it, not as the user typed it.
    if (setting->kind == SettingKind::Folder && !CanBeMade(std::get<std::string>(checked))) {
        return Failure::Failed(change.key + ": " + shown + " cannot be made here");
    }
    return std::nullopt;
}

StepFailure SaveSettings(const std::filesystem::path& file,
                         const std::vector<SettingChange>& changes) {
    // All changes are checked before the file is touched, so one refused change means none is
    // saved.
    for (const SettingChange& change : changes) {
        if (auto problem = CheckChange(change)) return problem;
    }
    std::error_code error;
    std::string text;
    if (std::filesystem::exists(file, error)) {
        if (std::filesystem::is_directory(file, error)) return Problem(file, "a folder is there");
        // By its mode, so that a file the user made read-only stays so for root as well.
        const auto permissions = std::filesystem::status(file, error).permissions();
        if ((permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
            return Problem(file, "the file is read-only");
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) return Problem(file, "the file cannot be read");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        // A missing file starts from empty text, once its folder has been made.
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) return Problem(file, "cannot make its folder: " + error.message());
    }
    const auto edited = EditConfigText(text, changes);
    if (const auto* problem = std::get_if<Failure>(&edited)) return Problem(file, problem->reason);
    if (auto problem = WriteFileAtomically(file, std::get<std::string>(edited))) {
        return Problem(file, problem->reason);
    }
    return std::nullopt;
}

}  // namespace tunelark
