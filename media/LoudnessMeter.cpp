#include "media/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

#include "media/AudioSamples.h"

namespace tunelark {
namespace {

// ReplayGain 2.0 plays everything as loud as -18 LUFS.
constexpr double kReferenceLufs = -18.0;

}  // namespace

void LoudnessMeter::Free::operator()(ebur128_state* state) const {
    ebur128_destroy(&state);
}

LoudnessMeter::LoudnessMeter(int32_t channels, int32_t sampleRate)
    : channels_(channels), sampleRate_(sampleRate), truePeak_(channels, sampleRate) {
    if (channels < 1 || channels > kMaxAudioChannels || sampleRate < kMinSampleRate ||
        sampleRate > kMaxSampleRate) {
        return;
    }
    // Every 400 ms block above the -70 LUFS gate is kept (some 50 bytes a block, under 2 MB an
    // hour) rather than a histogram, whose 0.1 LU bins move the result by up to 0.05 LU away
    // from what other scanners report.
    state_.reset(ebur128_init(static_cast<unsigned>(channels),
                              static_cast<unsigned long>(sampleRate), EBUR128_MODE_I));
}

LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::Add(const AVFrame& frame) {
    if (!state_ || FrameChannels(frame) != channels_) return false;
    if (frame.sample_rate != 0 && frame.sample_rate != sampleRate_) return false;
    if (!InterleavedSamples(frame, samples_)) return false;
    if (samples_.empty()) return true;
    const auto frames = static_cast<size_t>(frame.nb_samples);
    if (ebur128_add_frames_float(state_.get(), samples_.data(), frames) != EBUR128_SUCCESS)
        return false;
    truePeak_.Add(samples_.data(), frames);
    return true;
}

std::optional<Loudness> LoudnessMeter::Result() const {
    if (!state_) return std::nullopt;
    double lufs = 0;
    if (ebur128_loudness_global(state_.get(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return std::nullopt;
    const double peak = truePeak_.Peak();
    return Loudness{lufs, peak, kReferenceLufs - lufs};
}

}  // namespace tunelark
