/*
 * Turns a batch file's text into download lines and a list of rejected lines. Each line is trimmed
 * and split into a URL and an optional path. The line is then checked for the URL scheme and the
 * path's extension. Last, a key naming its target file is looked up, so a second line for the same
 * file is skipped. Problems carry the file's own line number.
 */
#include "cli/BatchInput.h"

#include <map>

#include "download/SafeFileNames.h"
#include "platform/ServiceConfig.h"
#include "text/CodePage.h"

namespace tunelark::cli {
namespace {

// Carriage return counts as a blank, so lines of a file with CRLF endings trim to the same text.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    // Example: "  a b \r" has first 2 and last non-blank 4, giving substr(2, 3) = "a b".
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool NamesFolder(const std::string& path) {
    // An empty path or one ending in "/" means the server chooses the file's name.
    return path.empty() || path.back() == '/';
}

// What tells two lines' files apart: the path made absolute, or for a line that names a folder
// (the server names the file), the folder and the URL.
std::string FileKey(const BatchLine& line, const std::filesystem::path& here) {
    // Normalising makes "x/../song.mp3" and "song.mp3" give the same key.
    const std::string path = (here / line.path).lexically_normal().string();
    // For a folder the URL is part of the key, so different URLs into one folder are kept and only
    // the same URL twice is a duplicate.
    if (NamesFolder(line.path) || std::filesystem::is_directory(here / line.path)) {
        return "url " + line.url + " into " + path;
    }
    return "path " + path;
}

}  // namespace

BatchInput ParseBatch(std::string_view text, const std::filesystem::path& here) {
    BatchInput input;
    std::map<std::string, int> firstLineOf;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // A last line with no newline is still read; after it the text is empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before skipping blanks and comments, so every message names the line as it
        // stands in the file.
        ++number;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') continue;
        const size_t gap = line.find_first_of(kBlanks);
        BatchLine parsed{number, std::string(line.substr(0, gap)), {}};
        // The path is everything after the first run of blanks, trimmed, so it may hold spaces.
        if (gap != std::string_view::npos) parsed.path = Trim(line.substr(gap));
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!IsWebAddress(parsed.url)) {
            input.problems.push_back(where + "not an http:// or https:// address: " + parsed.url);
            continue;
        }
        if (!NamesFolder(parsed.path) && !std::filesystem::is_directory(here / parsed.path) &&
            !HasExtension(Utf8ToGbk(parsed.path))) {
            input.problems.push_back(where + parsed.path +
                                     " has no extension, so it would be taken for a folder; "
                                     "give the file one, or end a folder with /");
            continue;
        }
        // emplace keeps the first line's number on a clash, so the message points at the line that
        // was kept.
        const auto [first, added] = firstLineOf.emplace(FileKey(parsed, here), number);
        if (!added) {
            input.problems.push_back(where + "the same file as line " +
                                     std::to_string(first->second) + "; skipped");
            continue;
        }
        input.lines.push_back(std::move(parsed));
    }
    return input;
}

}  // namespace tunelark::cli
