#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "media/MediaFormat.h"
#include "platform/HostPath.h"
#include "platform/ProcessMark.h"
#include "text/Text.h"

namespace tunelark {

// One download of the list, as it is kept between runs.

// What was downloaded decides how a fresh address is found: a song or an MV resolves its page
// link again, a plain address has no other.
enum class DownloadKind : int32_t { Address = 0, Song = 1, Mv = 2 };

// The values are stored; keep them.
enum class DownloadState : int32_t { Queued = 0, Running = 1, Paused = 2, Done = 3, Failed = 4 };

struct DownloadEntry {
    int64_t id = 0;  // given by the list; 0 until added
    DownloadKind kind = DownloadKind::Address;
    Text pageLink;  // the song's or MV's page link, for a fresh address
    Text quality;   // the MV's quality label ("720p"), for a fresh address
    Text artist;    // for the tags
    Text title;
    // The file (a system path); a folder ending in "\" or "/" until the server named the file.
    Text target;
    Text address;
    DownloadState state = DownloadState::Queued;
    std::string reason;  // why it failed, UTF-8
    int64_t done = 0;
    int64_t total = 0;      // 0 while unknown
    int32_t threads = 1;    // connections at once
    int64_t startedMs = 0;  // Unix time of the first start, ms; 0 before
    int64_t endedMs = 0;    // of the end (done or failed), ms; 0 while open
    ProcessMark owner;      // the process that runs or queued it; pid 0 for none
    // What the check of the saved file measured (an empty container until a song or MV is
    // checked; a plain address is not), the ReplayGain track gain it measured, and what the file
    // is not that it claimed to be (UTF-8, "; " between: "标称1080p，实际720p").
    MediaFormat format;
    std::optional<double> gainDb;
    std::string notes;
};

[[nodiscard]] inline bool IsOpen(DownloadState state) {
    return state == DownloadState::Queued || state == DownloadState::Running;
}

// The wall clock as the list keeps it: milliseconds since 1970.
[[nodiscard]] int64_t NowMillis();

// "下载完成", in GBK: the list's word for a finished download, which the result rows end at too.
inline constexpr std::string_view kDoneText = "\xCF\xC2\xD4\xD8\xCD\xEA\xB3\xC9";

// Whether a file is at `target` (the list's name for it, a system path mapped by `paths`);
// false too when it cannot be looked at.
[[nodiscard]] bool FileIsThere(const Text& target, const PathMap& paths);

// Finished, but its file is no longer where it was saved (the user moved or deleted it).
[[nodiscard]] inline bool SavedFileGone(const DownloadEntry& entry, const PathMap& paths) {
    return entry.state == DownloadState::Done && !FileIsThere(entry.target, paths);
}

// The state's word, in GBK: "排队中", "下载中", "已暂停", "下载完成", "下载失败".
[[nodiscard]] std::string_view StateText(DownloadState state);

}  // namespace tunelark
