#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tunelark::cli {

// One download of a batch file: "URL [PATH]" on a line of its own.
struct BatchLine {
    int number = 0;  // 1-based line in the file
    std::string url;
    std::string path;  // UTF-8, as written (may be empty: the server names the file here)
};

struct BatchInput {
    std::vector<BatchLine> lines;
    // One message per line set aside: "line 7: ...".
    std::vector<std::string> problems;
};

// Reads a batch file's text, as `wget -i` and `aria2c -i` take one: blank lines and lines
// starting with "#" are skipped; a line is a URL, then, after blanks, an optional path (the
// rest of the line). Set aside, each with its reason: a URL that is not http:// or https://, a
// path whose name has no extension (the downloader would take it for a folder), and a second
// line for a file an earlier line already fetches.
[[nodiscard]] BatchInput ParseBatch(std::string_view text, const std::filesystem::path& here);

}  // namespace tunelark::cli
