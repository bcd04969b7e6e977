#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "download/BeforeCommit.h"
#include "download/DownloadTerms.h"
#include "text/Text.h"

namespace tunelark::cli {

// Runs one download job to its end with a progress bar on stderr. It continues what an earlier
// run onto the same target left (unless options say not to) and says so, or says why it starts
// over; Ctrl-C stops it and keeps what arrived for the next run. targetPath is a system path (a
// file, or a folder the server names the file in). When saveAs is given, the finished file is
// renamed onto it. Prints where the file went, or why it was not saved. Returns the exit
// status: kExitOk only when every byte has arrived. `beforeCommit` runs on the complete file
// before it takes its name.
[[nodiscard]] int DownloadToFile(const Text& address, Text targetPath, int32_t threadLimit,
                                 BeforeCommit beforeCommit = {},
                                 const std::filesystem::path& saveAs = {}, JobOptions options = {});

}  // namespace tunelark::cli
