#pragma once

#include <filesystem>

#include "transfers/DownloadQueue.h"

namespace tunelark::cli {

// Runs one download through the download list (where it stays listed) to its end, with a
// progress bar on stderr. It continues what an earlier run onto the same target left (unless
// not continueKept) and says so, or says why it starts over; Ctrl-C stops it and keeps what
// arrived, listed, for the same command again or `tunelark-cli resume`. entry.target is a
// system path (a file, or a folder the server names the file in). When saveAs is given, the
// finished file is renamed onto it. Prints where the file went, or why it was not saved.
// Returns the exit status: kExitOk only when every byte has arrived. `hooks` find fresh
// addresses and tag, for a song or an MV.
[[nodiscard]] int DownloadToFile(const DownloadEntry& entry, DownloadHooks hooks = {},
                                 const std::filesystem::path& saveAs = {},
                                 bool continueKept = true);

}  // namespace tunelark::cli
