#pragma once

#include <taglib/tstring.h>

#include <cstdint>
#include <filesystem>

#include "tags/MediaTags.h"

namespace tunelark {

// Our two texts, as Unicode; an empty one is not written.
struct UnicodeTags {
    TagLib::String artist;
    TagLib::String title;
};

// One writer per kind of file. Each opens the file, leaves it untouched when TagLib cannot take
// it or it already holds both texts, writes what is missing, then reopens it to check that the
// file still reads as before with the texts in place.
[[nodiscard]] TagResult WriteMp3Tags(const std::filesystem::path& file, int64_t audioStart,
                                     const UnicodeTags& ours);
[[nodiscard]] TagResult WriteMp4Tags(const std::filesystem::path& file, const UnicodeTags& ours);
[[nodiscard]] TagResult WriteFlacTags(const std::filesystem::path& file, const UnicodeTags& ours);
[[nodiscard]] TagResult WriteOggTags(const std::filesystem::path& file, const UnicodeTags& ours);

}  // namespace tunelark
