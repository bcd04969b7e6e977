#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tunelark {

// Integrated loudness (ITU-R BS.1770-4, EBU R128) of interleaved audio: K-weighted, in 400 ms
// blocks every 100 ms, gated at -70 LUFS and then 10 LU below the mean of what passed.
// It follows libebur128 step by step (the same filter prototype, block timing, channel weights
// and gates), so that the two agree to a hundredth of a LU, but filters the channels side by side
// in cascaded biquads rather than one after another through a fourth-order section, which made
// libebur128's filter most of a song's check.
//
// Channels are weighted by their place in FFmpeg's native order as libebur128 weights them: four
// are L, R and two surrounds; five L, R, C and two surrounds; otherwise L, R, C, the LFE (left
// out), two surrounds (+1.5 dB), and nothing past the sixth.
class GatedLoudness final {
public:
    // For 1..kMaxAudioChannels channels at kMinSampleRate..kMaxSampleRate (AudioSamples.h).
    GatedLoudness(int32_t channels, int32_t sampleRate);

    // `frames` frames of `channels` finite samples each, interleaved, full scale ±1.0.
    void Add(const float* samples, size_t frames);

    // Empty when no block passed the absolute gate: less than 0.4 s, or digital silence.
    [[nodiscard]] std::optional<double> IntegratedLufs() const;

private:
    // One second-order section in transposed direct form II.
    struct Section {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    // A channel's place in the filter: its two sections' memories.
    struct Memory {
        double s1 = 0, s2 = 0, t1 = 0, t2 = 0;
    };

    // Filters `frames` frames of the used channels, adding their weighted squares to `sub_`.
    void FilterRun(const float* samples, size_t frames);
    template <size_t Lanes>
    void FilterLanes(const float* samples, size_t frames, size_t first, double* sums);
    void EndSubBlock();

    int32_t channels_;
    Section shelf_;                 // the head's high-frequency boost
    Section highpass_;              // the low-frequency roll-off (RLB)
    std::vector<size_t> used_;      // channels that count, in order
    std::vector<double> weights_;   // their weights
    std::vector<Memory> memories_;  // one per used channel
    size_t subBlockFrames_ = 0;     // 100 ms
    size_t subFrames_ = 0;          // frames in the current 100 ms so far
    double sub_ = 0;                // their weighted energy
    double recent_[4] = {};         // the last four 100 ms energies, for the 400 ms block
    size_t subBlocks_ = 0;
    std::vector<double> blocks_;  // mean-square energies of the blocks above the absolute gate
};

}  // namespace tunelark
