#pragma once

#include <string_view>

#include "media/MediaSource.h"

namespace tunelark {

// Whether the first bytes are the start of a known media file (an MP4's ftyp box, an ID3 tag,
// FLAC, Ogg, RIFF, Matroska, an MPEG audio frame...): a file that begins so but cannot be
// opened is damaged, not "not media".
[[nodiscard]] bool StartsLikeMedia(std::string_view firstBytes);

// Whether the source is an MP4 (ISO base media file) whose top-level boxes hold no whole moov:
// the index is often written last, so a file cut short loses it or its end.
[[nodiscard]] bool Mp4WithoutIndex(const MediaSource& source);

}  // namespace tunelark
