#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tunelark {

// The true peak of interleaved audio (ITU-R BS.1770): the largest magnitude of the signal
// oversampled 4 times below 96 kHz and twice below 192 kHz (above, the samples themselves),
// through a 49-tap windowed-sinc interpolator (Hann window), the one libebur128 uses, so that the
// two agree. Computed a block at a time, phase by phase, in loops the compiler vectorises: some
// five times faster than libebur128's own, whose true peak was most of a song's check.
class TruePeak final {
public:
    // For 1..kMaxAudioChannels channels at kMinSampleRate..kMaxSampleRate (AudioSamples.h).
    TruePeak(int32_t channels, int32_t sampleRate);

    // `frames` frames of `channels` finite samples each, interleaved.
    void Add(const float* samples, size_t frames);
    // The largest magnitude so far, of every channel: at least the largest sample's.
    [[nodiscard]] double Peak() const { return peak_; }

private:
    int32_t channels_;
    int32_t factor_;             // 1 for no oversampling
    size_t taps_ = 1;            // per phase; the first phase may be longer, the rest padded
    std::vector<float> phases_;  // factor_ rows of taps_ coefficients, newest sample first
    // Per channel: the last taps_ - 1 samples, then a block.
    std::vector<std::vector<float>> lines_;
    std::vector<float> sums_;
    float peak_ = 0;
};

}  // namespace tunelark
