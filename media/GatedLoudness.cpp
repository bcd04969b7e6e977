/*
 * Measures integrated loudness by running each counted channel through a high shelf and then a
 * high-pass and summing weighted squares per 100 ms sub-block. Add cuts input at sub-block edges,
 * FilterRun and FilterLanes filter and accumulate, EndSubBlock makes and absolute-gates 400 ms
 * blocks, and IntegratedLufs applies the relative gate to the kept blocks.
 */
#include "media/GatedLoudness.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tunelark {
namespace {

// The standard's energies are mean squares; -0.691 dB makes a 997 Hz full-scale sine 0 LUFS.
constexpr double kOffsetDb = -0.691;
constexpr double kAbsoluteGateLufs = -70;
constexpr double kRelativeGateLu = -10;
// 10^(1.5/10), about 1.41: the +1.5 dB of the surrounds as an energy factor.
constexpr double kSurroundWeight = 1.41;
// Filter memories this small are flushed to zero: a silence would otherwise decay them into
// subnormal numbers, which cost a hundred times a normal one on every sample.
constexpr double kFlushBelow = 1e-30;

// Inverts the loudness formula to a mean-square energy: -70 LUFS gives 10^((-70+0.691)/10), about
// 1.17e-7.
double EnergyOf(double lufs) {
    return std::pow(10.0, (lufs - kOffsetDb) / 10);
}

// A channel's weight by its index among `channels` (0: left out).
double WeightOf(size_t index, int32_t channels) {
    if (channels == 4) return index < 2 ? 1.0 : kSurroundWeight;
    if (channels == 5) return index < 3 ? 1.0 : kSurroundWeight;
    // Past five channels, index 3 falls through to zero; mono and stereo take 1.0 here.
    if (index < 3) return 1.0;
    if (index == 4 || index == 5) return kSurroundWeight;
    return 0.0;  // the LFE and anything past the surrounds
}

}  // namespace

GatedLoudness::GatedLoudness(int32_t channels, int32_t sampleRate)
    : channels_(std::max(channels, 1)) {
    // Clamped to 1 so a zero rate cannot reach the divisions below.
    const double rate = std::max(sampleRate, 1);
    // The filters as the standard draws them, bilinear-transformed for this rate: a high shelf
    // of +4 dB around 1.7 kHz, then a second-order high-pass at 38 Hz.
    {
        const double f0 = 1681.974450955533;
        const double gainDb = 3.999843853973347;
        const double q = 0.7071752369554196;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double vh = std::pow(10.0, gainDb / 20);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1 + k / q + k * k;
        shelf_ = {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
                  (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444;
        const double q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1 + k / q + k * k;
        highpass_ = {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    }
    // Only the first six channels are weighed; each used one keeps its original index for reading
    // the interleaved frame.
    for (size_t c = 0; c < static_cast<size_t>(std::min(channels_, 6)); ++c) {
        const double weight = WeightOf(c, channels_);
        if (weight == 0) continue;
        used_.push_back(c);
        weights_.push_back(weight);
    }
    memories_.assign(used_.size(), Memory{});
    // Rounds rate/10 to the nearest frame: 44100 gives 4410, 11025 gives (11025+5)/10 = 1103.
    subBlockFrames_ = (static_cast<size_t>(rate) + 5) / 10;
}

void GatedLoudness::Add(const float* samples, size_t frames) {
    const auto channels = static_cast<size_t>(channels_);
    while (frames > 0) {
        // Cuts the run at the sub-block edge: with 4410 per sub-block and 4000 already in, 1000
        // new frames go as 410, then a sub-block end, then 590.
        const size_t run = std::min(frames, subBlockFrames_ - subFrames_);
        FilterRun(samples, run);
        samples += run * channels;
        frames -= run;
        subFrames_ += run;
        if (subFrames_ == subBlockFrames_) EndSubBlock();
    }
}

void GatedLoudness::FilterRun(const float* samples, size_t frames) {
    double sums[2];
    size_t at = 0;
    // Two channels at a time: their filters' dependency chains interleave.
    for (; at + 2 <= used_.size(); at += 2) {
        FilterLanes<2>(samples, frames, at, sums);
        sub_ += weights_[at] * sums[0] + weights_[at + 1] * sums[1];
    }
    if (at < used_.size()) {
        FilterLanes<1>(samples, frames, at, sums);
        sub_ += weights_[at] * sums[0];
    }
    for (Memory& memory : memories_) {
        for (double* value : {&memory.s1, &memory.s2, &memory.t1, &memory.t2}) {
            if (std::fabs(*value) < kFlushBelow) *value = 0;
        }
    }
}

template <size_t Lanes>
void GatedLoudness::FilterLanes(const float* samples, size_t frames, size_t first, double* sums) {
    const auto channels = static_cast<size_t>(channels_);
    const Section p = shelf_;
    const Section h = highpass_;
    // Memories are copied into locals for the loop and written back after, so each lane's state
    // stays out of memory across samples.
    Memory m[Lanes];
    size_t index[Lanes];
    double sum[Lanes];
    for (size_t l = 0; l < Lanes; ++l) {
        m[l] = memories_[first + l];
        index[l] = used_[first + l];
        sum[l] = 0;
    }
    for (size_t n = 0; n < frames; ++n) {
        const float* frame = samples + n * channels;
        for (size_t l = 0; l < Lanes; ++l) {
            const double x = frame[index[l]];
            const double y = p.b0 * x + m[l].s1;
            m[l].s1 = p.b1 * x - p.a1 * y + m[l].s2;
            m[l].s2 = p.b2 * x - p.a2 * y;
            const double z = h.b0 * y + m[l].t1;
            m[l].t1 = h.b1 * y - h.a1 * z + m[l].t2;
            m[l].t2 = h.b2 * y - h.a2 * z;
            sum[l] += z * z;
        }
    }
    for (size_t l = 0; l < Lanes; ++l) {
        memories_[first + l] = m[l];
        sums[l] = sum[l];
    }
}

void GatedLoudness::EndSubBlock() {
    // recent_ is a ring of the last four sub-blocks, so each new 100 ms yields a block overlapping
    // the previous one by 300 ms.
    recent_[subBlocks_ % 4] = sub_;
    ++subBlocks_;
    sub_ = 0;
    subFrames_ = 0;
    if (subBlocks_ < 4) return;  // the first block needs 400 ms
    // Divided by the block's frame count, the weighted sum becomes a mean square per frame.
    const double energy = (recent_[0] + recent_[1] + recent_[2] + recent_[3]) /
                          static_cast<double>(4 * subBlockFrames_);
    if (energy >= EnergyOf(kAbsoluteGateLufs)) blocks_.push_back(energy);
}

std::optional<double> GatedLoudness::IntegratedLufs() const {
    if (blocks_.empty()) return std::nullopt;
    double all = 0;
    for (const double block : blocks_) all += block;
    // Mean energy times 10^(-1), that is 10 LU below: blocks of 1e-2 and 1e-4 give a mean of
    // 5.05e-3 and a gate of 5.05e-4, so only 1e-2 counts and the result is 10*log10(1e-2) - 0.691
    // = -20.691 LUFS.
    const double gate =
        all / static_cast<double>(blocks_.size()) * std::pow(10.0, kRelativeGateLu / 10);
    double sum = 0;
    size_t count = 0;
    for (const double block : blocks_) {
        if (block < gate) continue;
        sum += block;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return 10 * std::log10(sum / static_cast<double>(count)) + kOffsetDb;
}

}  // namespace tunelark
