#pragma once

#include <filesystem>

#include "transfers/DownloadQueue.h"

namespace tunelark::cli {

// Runs one download through the download list (where it stays listed) to its end, with a
// progress bar on stderr. Ctrl-C stops it and leaves it listed for `tunelark-cli resume`.
// entry.target is a system path (a file, or a folder the server names the file in). When
// saveAs is given, the finished file is renamed onto it. Prints where the file went, or why
// nothing was saved. Returns the exit status: kExitOk only when every byte has arrived.
// `hooks` find fresh addresses and tag, for a song or an MV.
[[nodiscard]] int DownloadToFile(const DownloadEntry& entry, DownloadHooks hooks = {},
                                 const std::filesystem::path& saveAs = {});

}  // namespace tunelark::cli
