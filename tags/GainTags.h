#pragma once

#include <taglib/tstring.h>

#include <optional>
#include <string>

#include "tags/MediaTags.h"

namespace TagLib {
namespace ID3v2 {
class Tag;
}
namespace MP4 {
class Tag;
}
namespace Ogg {
class XiphComment;
}
}  // namespace TagLib

namespace tunelark {

// A track gain as the texts ReplayGain scanners write: "-6.52 dB" (no "+" on a positive one),
// "0.988553", and R128_TRACK_GAIN's Q7.8 integer relative to -23 LUFS ("-2949"), which only
// Opus files carry (empty for the others).
struct GainTexts {
    TagLib::String gain;
    TagLib::String peak;
    TagLib::String r128;
};

// The texts of a gain; nothing when there is none or it is not a finite, sane number.
[[nodiscard]] std::optional<GainTexts> GainTextsOf(const std::optional<TrackGain>& gain);

// For the detail of a result: "track gain -6.52 dB, peak 0.988553".
[[nodiscard]] std::string DescribeGain(const GainTexts& texts);

// Whether a tag holds exactly our gain already (one value of each, whatever the case of the
// names), and writing it there in place of any ReplayGain track gain and peak it had.
[[nodiscard]] bool HoldsGain(const TagLib::ID3v2::Tag& tag, const GainTexts& texts);
[[nodiscard]] bool HoldsGain(const TagLib::MP4::Tag& tag, const GainTexts& texts);
[[nodiscard]] bool HoldsGain(const TagLib::Ogg::XiphComment& tag, const GainTexts& texts);
void SetGain(TagLib::ID3v2::Tag& tag, const GainTexts& texts);
void SetGain(TagLib::MP4::Tag& tag, const GainTexts& texts);
void SetGain(TagLib::Ogg::XiphComment& tag, const GainTexts& texts);

}  // namespace tunelark
