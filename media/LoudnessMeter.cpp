/*
 * Checks each frame against the meter's channel count and rate, interleaves it into a reused
 * buffer and feeds it to both the gated loudness and the true-peak meter; Result turns the gated
 * figure into a gain toward -18 LUFS.
 */
#include "media/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

#include "media/AudioSamples.h"

namespace tunelark {
namespace {

// ReplayGain 2.0 plays everything as loud as -18 LUFS.
constexpr double kReferenceLufs = -18.0;

bool Measurable(int32_t channels, int32_t sampleRate) {
    return channels >= 1 && channels <= kMaxAudioChannels && sampleRate >= kMinSampleRate &&
           sampleRate <= kMaxSampleRate;
}

}  // namespace

// valid_ is declared before the meters, so it is set before their initializers read it.
LoudnessMeter::LoudnessMeter(int32_t channels, int32_t sampleRate)
    : valid_(Measurable(channels, sampleRate)),
      channels_(channels),
      sampleRate_(sampleRate),
      // A meter that refuses everything holds nothing for the channels a hostile header claims.
      gated_(valid_ ? channels : 1, sampleRate),
      truePeak_(valid_ ? channels : 1, sampleRate) {}

bool LoudnessMeter::Add(const AVFrame& frame) {
    if (!valid_ || FrameChannels(frame) != channels_) return false;
    // A sample rate of 0 is let through as unset.
    if (frame.sample_rate != 0 && frame.sample_rate != sampleRate_) return false;
    if (!InterleavedSamples(frame, samples_)) return false;
    if (samples_.empty()) return true;
    const auto frames = static_cast<size_t>(frame.nb_samples);
    gated_.Add(samples_.data(), frames);
    truePeak_.Add(samples_.data(), frames);
    return true;
}

std::optional<Loudness> LoudnessMeter::Result() const {
    if (!valid_) return std::nullopt;
    const std::optional<double> lufs = gated_.IntegratedLufs();
    if (!lufs || !std::isfinite(*lufs)) return std::nullopt;
    // The gain is -18 minus the loudness: audio at -9 LUFS gets -9 dB.
    return Loudness{*lufs, truePeak_.Peak(), kReferenceLufs - *lufs};
}

}  // namespace tunelark
