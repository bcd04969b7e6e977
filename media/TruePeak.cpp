#include "media/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tunelark {
namespace {

// Where the processor has them, the hot loops below are also built for AVX2 with FMA, chosen
// when the program loads: eight lanes and a fused multiply-add make the oversampling several
// times cheaper than the baseline's four lanes.
// (Not under ThreadSanitizer: the loader runs the choosing function before its runtime exists.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define TUNELARK_WIDE_LOOP __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TUNELARK_WIDE_LOOP
#endif

constexpr size_t kTaps = 49;

int32_t FactorFor(int32_t sampleRate) {
    if (sampleRate < 96000) return 4;
    if (sampleRate < 192000) return 2;
    return 1;
}

// Tap j of the interpolator: sinc((j - 24) / factor) under a Hann window.
double Coefficient(size_t j, int32_t factor) {
    const double m = static_cast<double>(j) - static_cast<double>(kTaps - 1) / 2;
    const double x = m * std::numbers::pi / factor;
    const double sinc = std::abs(m) < 1e-9 ? 1.0 : std::sin(x) / x;
    const double window =
        0.5 * (1 - std::cos(2 * std::numbers::pi * static_cast<double>(j) / (kTaps - 1)));
    return sinc * window;
}

// The largest magnitude among `values`, or `peak` if larger: kept in lanes, which the compiler
// vectorises (one running maximum it does not).
TUNELARK_WIDE_LOOP
float LargestMagnitude(const float* values, size_t count, float peak) {
    constexpr size_t kLanes = 8;
    float lanes[kLanes] = {};
    size_t n = 0;
    for (; n + kLanes <= count; n += kLanes) {
        for (size_t j = 0; j < kLanes; ++j) {
            const float magnitude = std::fabs(values[n + j]);
            lanes[j] = lanes[j] > magnitude ? lanes[j] : magnitude;
        }
    }
    for (; n < count; ++n) peak = std::max(peak, std::fabs(values[n]));
    for (const float lane : lanes) peak = std::max(peak, lane);
    return peak;
}

// One output phase over a block: sums[n] = sum over k of taps[k] * line[n - k].
TUNELARK_WIDE_LOOP
void Phase(const float* taps, size_t count, const float* line, float* sums, size_t frames) {
    std::fill(sums, sums + frames, 0.0F);
    for (size_t k = 0; k < count; ++k) {
        const float tap = taps[k];
        const float* from = line - k;
        for (size_t n = 0; n < frames; ++n) sums[n] += tap * from[n];
    }
}

}  // namespace

TruePeak::TruePeak(int32_t channels, int32_t sampleRate)
    : channels_(std::max(channels, 1)), factor_(FactorFor(sampleRate)) {
    if (factor_ > 1) {
        const auto factor = static_cast<size_t>(factor_);
        taps_ = (kTaps + factor - 1) / factor;
        // Output phase p of input sample n is the sum over k of tap p + factor * k times
        // sample n - k.
        phases_.assign(factor * taps_, 0.0F);
        for (size_t p = 0; p < factor; ++p) {
            for (size_t k = 0; k < taps_ && p + factor * k < kTaps; ++k)
                phases_[p * taps_ + k] = static_cast<float>(Coefficient(p + factor * k, factor_));
        }
    }
    lines_.assign(static_cast<size_t>(channels_), std::vector<float>(taps_ - 1, 0.0F));
}

void TruePeak::Add(const float* samples, size_t frames) {
    const auto channels = static_cast<size_t>(channels_);
    const size_t history = taps_ - 1;
    sums_.resize(frames);
    for (size_t c = 0; c < channels; ++c) {
        std::vector<float>& line = lines_[c];
        line.resize(history + frames);
        for (size_t n = 0; n < frames; ++n) line[history + n] = samples[n * channels + c];
        peak_ = LargestMagnitude(line.data() + history, frames, peak_);
        if (factor_ > 1) {
            for (size_t p = 0; p < static_cast<size_t>(factor_); ++p) {
                Phase(&phases_[p * taps_], taps_, line.data() + history, sums_.data(), frames);
                peak_ = LargestMagnitude(sums_.data(), frames, peak_);
            }
        }
        // The block's last samples are the next one's history.
        std::copy(line.end() - static_cast<std::ptrdiff_t>(history), line.end(), line.begin());
        line.resize(history);
    }
}

}  // namespace tunelark
