#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

#include "download/BeforeCommit.h"
#include "media/LoadedCheck.h"
#include "tags/MediaTags.h"
#include "transfers/DownloadQueue.h"

namespace tunelark {

// The list's note for a lossy file whose spectrum ends far below what its bitrate carries
// ("可能由低码率转码", UTF-8).
inline constexpr char kLikelyTranscodedNote[] =
    "\xE5\x8F\xAF\xE8\x83\xBD\xE7\x94\xB1\xE4\xBD\x8E\xE7\xA0\x81\xE7\x8E\x87\xE8\xBD\xAC\xE7\xA0"
    "\x81";

// What became of a saved song or MV, for a caller that says it (the terminal).
struct SavedFile {
    MediaCheck check;
    Text target;  // the name it took: the planned one, or the same after its real container
    TagResult tagging{TagOutcome::Untouched, "tags are off"};
};

// The last step of a song's or MV's download, on its complete temporary file: checked as
// media (a web page, an empty reply or a damaged file fails the download, and a stop keeps it
// for the next start), renamed after its real container (a "song" that is AAC in MP4 is saved
// as .M4A), noted where it is not what its label says, and, when `tag`, tagged with the
// entry's artist and title and the loudness measured. What the list keeps goes to `found`.
[[nodiscard]] CommitStep CheckSavedFile(const DownloadEntry& entry,
                                        const std::filesystem::path& temporaryFile,
                                        std::stop_token stop, bool tag, CheckedFile& found,
                                        SavedFile& said);

// The note for an MV whose video holds less than its quality label promised
// ("标称1080p，实际720p", UTF-8); "" when it holds what it says or the label is not a height.
[[nodiscard]] std::string QualityShortfall(const Text& label, const MediaFormat& format);

// The refusal of a reply that is a web page or JSON rather than the song or MV (its
// Content-Type and first bytes say so), before the rest of it is fetched.
[[nodiscard]] StepFailure ScreenMediaReply(DownloadKind kind, std::string_view contentType,
                                           std::string_view firstBytes, int64_t total);

}  // namespace tunelark
