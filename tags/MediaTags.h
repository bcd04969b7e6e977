#pragma once

#include <filesystem>
#include <optional>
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

// The ReplayGain 2.0 values of a saved file's own audio, as players hear it decoded: the gain
// that brings it to -18 LUFS, and its linear true peak (1.0 is full scale).
struct TrackGain {
    double gainDb = 0;
    double peak = 0;
};

enum class TagOutcome {
    Tagged,         // something was written: an artist, a title or the track gain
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
// from the bytes, not the name.
//
// A gain, when given, describes these very bytes, so it replaces any ReplayGain track gain and
// peak the file has (its other tags stay), in the form each kind's players read: TXXX frames
// REPLAYGAIN_TRACK_GAIN and REPLAYGAIN_TRACK_PEAK in MP3, the freeform atoms
// ----:com.apple.iTunes:replaygain_track_gain and _peak in MP4, Vorbis comments of those names
// in FLAC and Ogg, and for Opus also R128_TRACK_GAIN (Q7.8 dB to -23 LUFS, on top of the
// header's output gain). Texts are those of the common scanners: "-6.52 dB", "0.988553". A gain
// or peak that is not a finite, sane number (the loudness of silence) is not written.
//
// Everything goes in one write. Only the tag region changes: TagLib works on a copy beside the
// file, and only a copy whose media data (audio and video bytes) is unchanged and whose tags
// read back is put in place. A file that is not recognised beyond doubt, or cannot be written,
// is left byte for byte.
[[nodiscard]] TagResult WriteMissingTags(const std::filesystem::path& file, const MediaTags& tags,
                                         const std::optional<TrackGain>& gain = std::nullopt);

}  // namespace tunelark
