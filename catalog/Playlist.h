#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "transfers/DownloadEntry.h"

namespace tunelark {

// An extended M3U playlist (UTF-8) of saved songs or MVs, for any music player: one
// "#EXTINF:<seconds>,<artist> - <title>" line and the file's path, relative to the folder the
// playlist is in, per entry, in the order given (the entries' targets mapped by `paths`).
[[nodiscard]] std::string ExtendedM3u(const std::vector<DownloadEntry>& entries,
                                      const std::filesystem::path& folder, const PathMap& paths);

// Replaces `file` with the playlist of `entries` in one step; why not when it could not.
[[nodiscard]] StepFailure WritePlaylist(const std::filesystem::path& file,
                                        const std::vector<DownloadEntry>& entries,
                                        const PathMap& paths);

}  // namespace tunelark
