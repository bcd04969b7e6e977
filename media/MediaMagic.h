#pragma once

#include <cstdint>
#include <string_view>

#include "media/MediaSource.h"

namespace tunelark {

// Whether the first bytes are the start of a known media file (an MP4's ftyp box, an ID3 tag,
// FLAC, Ogg, RIFF, Matroska, an MPEG audio frame...): a file that begins so but cannot be
// opened is damaged, not "not media".
[[nodiscard]] bool StartsLikeMedia(std::string_view firstBytes);

// FFmpeg's own bound on the bytes it reads to tell a file's format.
inline constexpr int64_t kWholeFormatProbe = 1 << 20;

// How far into a file its format is looked for at a glance: 128 KiB, where any file of the
// formats read has said what it is, counted past an ID3v2 tag at its start (a song's cover can
// make the tag longer than that); at most kWholeFormatProbe. Bytes that are no media at all are
// scanned by every demuxer at every probe size up to the bound, and the largest cost the most.
[[nodiscard]] int64_t GlanceBytes(std::string_view firstBytes);

// Whether the source is an MP4 (ISO base media file) whose top-level boxes hold no whole moov:
// the index is often written last, so a file cut short loses it or its end.
[[nodiscard]] bool Mp4WithoutIndex(const MediaSource& source);

}  // namespace tunelark
