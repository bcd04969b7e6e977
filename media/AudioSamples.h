#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace tunelark {

// More channels than any real recording carries (22.2 has 24): a frame claiming more is hostile.
inline constexpr int32_t kMaxAudioChannels = 64;
// The sample rates the meters take (more or fewer are not audio anything plays).
inline constexpr int32_t kMinSampleRate = 8000;
inline constexpr int32_t kMaxSampleRate = 384000;
// More samples (all channels together) than one decoded frame ever holds; a frame claiming more
// is refused rather than converted, so a hostile count cannot ask for gigabytes.
inline constexpr int64_t kMaxFrameSamples = int64_t{1} << 22;

// The channel count a decoded audio frame carries (0 when it says none or a negative number).
[[nodiscard]] int32_t FrameChannels(const AVFrame& frame);

// The samples of a decoded audio frame as interleaved floats, full scale = ±1.0, whatever its
// sample format (U8, S16, S32, S64, FLT, DBL, packed or planar): `out` holds nb_samples ×
// channels values afterwards. Samples that are not finite (a float file may carry NaN or
// infinity) become 0 so that one of them cannot poison a whole measurement. False, with `out`
// emptied, when the frame cannot be read: not a sample format above, no channels or more than
// kMaxAudioChannels, a negative or absurd sample count, or planes missing or shorter than the
// count says.
[[nodiscard]] bool InterleavedSamples(const AVFrame& frame, std::vector<float>& out);

}  // namespace tunelark
