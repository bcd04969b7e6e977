#pragma once

#include <taglib/tstring.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tags/GainTags.h"
#include "tags/MediaTags.h"

namespace tunelark {

// Our two texts, as Unicode, and the gain; an empty text or no gain is not written.
struct UnicodeTags {
    TagLib::String artist;
    TagLib::String title;
    std::optional<GainTexts> gain;  // R128_TRACK_GAIN goes only into Opus files
};

// One writer per kind of file. Each opens the file, leaves it untouched when TagLib cannot take
// it or it already holds both texts and exactly our gain, writes what is missing (and the gain
// in place of any older one), then reopens it to check that the file still reads as before
// with all of it in place.
// A file left as it was, and why.
[[nodiscard]] inline TagResult Untouched(std::string why) {
    return {TagOutcome::Untouched, std::move(why)};
}

[[nodiscard]] TagResult WriteMp3Tags(const std::filesystem::path& file, int64_t audioStart,
                                     const UnicodeTags& ours);
[[nodiscard]] TagResult WriteMp4Tags(const std::filesystem::path& file, const UnicodeTags& ours);
[[nodiscard]] TagResult WriteFlacTags(const std::filesystem::path& file, const UnicodeTags& ours);
[[nodiscard]] TagResult WriteOggTags(const std::filesystem::path& file, const UnicodeTags& ours);

}  // namespace tunelark
