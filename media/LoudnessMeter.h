#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "media/GatedLoudness.h"
#include "media/MediaCheck.h"
#include "media/TruePeak.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace tunelark {

// EBU R128 integrated loudness (GatedLoudness) and true peak (TruePeak) of decoded audio, fed
// frame by frame. Channels are weighted by their place in FFmpeg's native order (L, R, C, LFE,
// surrounds): the LFE of a 5.1 stream is left out, as the standard asks.
class LoudnessMeter final {
public:
    // A meter that refuses every frame when `channels` is not 1..kMaxAudioChannels or
    // `sampleRate` is outside kMinSampleRate..kMaxSampleRate (media/AudioSamples.h).
    LoudnessMeter(int32_t channels, int32_t sampleRate);
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Measures one decoded frame. False, measuring nothing of it, when it cannot be measured: a
    // meter that could not start, a sample format AudioSamples cannot read, a channel count or
    // sample rate other than the meter's (the measurement would mix two streams).
    bool Add(const AVFrame& frame);

    // The figures of everything added; empty when nothing gated in: no frames, less than 0.4 s,
    // or audio below the standard's absolute gate of -70 LUFS (digital silence): a file without
    // audible sound has no loudness, and a gain for it would be meaningless.
    [[nodiscard]] std::optional<Loudness> Result() const;

private:
    bool valid_ = false;  // the channels and rate are ones the meters take
    int32_t channels_ = 0;
    int32_t sampleRate_ = 0;
    GatedLoudness gated_;
    TruePeak truePeak_;
    std::vector<float> samples_;  // the frame being measured, interleaved; kept to reuse its memory
};

}  // namespace tunelark
