#pragma once

#include <filesystem>

#include "tags/MediaKind.h"

namespace tunelark {

// True when the tagged file holds the same media data as the original, byte for byte: for MP3
// everything after the ID3v2 tag at the front, for FLAC everything after its metadata blocks,
// for MP4 the contents of the top-level "mdat" boxes, for Ogg the bodies of the pages past the
// headers (their page headers may be renumbered). False when either cannot be read so.
[[nodiscard]] bool SameMediaData(const std::filesystem::path& original,
                                 const std::filesystem::path& tagged, MediaKind kind);

}  // namespace tunelark
