#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "download/BeforeCommit.h"
#include "text/Text.h"

namespace tunelark::cli {

// Runs one download job to its end with a progress bar on stderr; Ctrl-C stops it and removes
// its partial file. targetPath is a system path (a file, or a folder the server names the file
// in). When saveAs is given, the finished file is renamed onto it. Prints where the file went,
// or why nothing was saved. Returns the exit status: kExitOk only when every byte has arrived.
// `beforeCommit` runs on the complete file before it takes its name.
[[nodiscard]] int DownloadToFile(const Text& address, Text targetPath, int32_t threadLimit,
                                 BeforeCommit beforeCommit = {},
                                 const std::filesystem::path& saveAs = {});

}  // namespace tunelark::cli
