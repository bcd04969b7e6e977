#pragma once

#include <filesystem>
#include <string>

#include "text/Text.h"

namespace tunelark {

// Who and what a saved song or MV is, as the row it came from says (system texts, GBK). An
// empty text writes nothing.
struct MediaTags {
    Text artist;
    Text title;

    [[nodiscard]] bool Empty() const { return artist.empty() && title.empty(); }
};

enum class TagOutcome {
    Tagged,         // at least one of the two was written
    AlreadyTagged,  // the file already held everything we had: left as it was
    Untouched,      // not a kind we tag, or nothing could be written: left as it was
    Failed,         // the disk failed while the tagged bytes were put in place (see the detail)
};

struct TagResult {
    TagOutcome outcome = TagOutcome::Untouched;
    std::string detail;  // what was written, or why nothing was (UTF-8, for people)
};

// Writes the artist and title into the file's own tags, where the file has none yet: ID3v2
// (TPE1, TIT2; version 2.4 with UTF-8 texts, or the version of a tag already there) for MP3,
// and the native tags of MP4/M4A, FLAC and Ogg (Vorbis, Opus, FLAC, Speex). The kind is judged
// from the bytes, not the name. Only the tag region changes: TagLib works on a copy beside the
// file, and only a copy whose media data (audio and video bytes) is unchanged and whose tags
// read back is put in place. A file that is not recognised beyond doubt, or cannot be written,
// is left byte for byte.
[[nodiscard]] TagResult WriteMissingTags(const std::filesystem::path& file, const MediaTags& tags);

}  // namespace tunelark
