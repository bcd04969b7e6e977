#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "transfers/DownloadEntry.h"

namespace tunelark {

// An extended M3U playlist (UTF-8) of saved songs or MVs, for any music player: one
// "#EXTINF:<seconds>,<artist> - <title>" line and the file's path, relative to the folder the
// playlist is in, per entry, in the order given (the entries' targets mapped by `paths`).
[[nodiscard]] std::string ExtendedM3u(const std::vector<DownloadEntry>& entries,
                                      const std::filesystem::path& folder, const PathMap& paths);

// Replaces `file` with the playlist of `entries` in one step; the reason when it could not, ""
// otherwise.
[[nodiscard]] std::string WritePlaylist(const std::filesystem::path& file,
                                        const std::vector<DownloadEntry>& entries,
                                        const PathMap& paths);

}  // namespace tunelark
