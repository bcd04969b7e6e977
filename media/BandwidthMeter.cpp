#include "media/BandwidthMeter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "media/AudioSamples.h"

extern "C" {
#include <libavcodec/codec_desc.h>
}

namespace tunelark {
namespace {

// The rule, from encodes of 8-30 s of pink and white noise, a mix of tones, a 100 Hz tone and
// dark noise (pink, lowpassed twice at 3 kHz), at 44.1 kHz, made with ffmpeg 5.1. Where each
// ends (Hz), by the bands below:
//   libmp3lame  128k 16 840 (17 000 at 48 kHz)   160k 17 580   192k 19 070   224k/256k 19 560
//               320k 20 300 (20 670 at 48 kHz)
//   FFmpeg AAC  128k 17 330   160k/192k 19 560   "256k"/"320k" (which come out at ~220 kbps)
//               22 040, the whole band; Vorbis 256k 22 040, Opus 256k 20 670; FLAC 22 040
//   re-encoded  128k MP3 -> 320k MP3 16 840; 128k AAC -> 320k MP3 17 580 (white: 17 830);
//               128k MP3 -> "256k" AAC 16 840; 192k MP3 -> 320k MP3 19 070
// So encoders given 200 kbps or more keep 19.5 kHz and more, a 128k source leaves 16.8-17.8 kHz
// behind it whatever it is re-encoded at, and 192k sources (19 kHz) are too close to tell. A
// lossy file of 200 kbps or more whose broadband content ends in a cliff below 18 kHz is
// flagged. Content that is not broadband is never flagged: a low tone or dark music has too
// little in the highs to be judged (EndHz 0 for the tone; the dark noise ends at ~10 kHz without
// a cliff), and lines (the tone mix) leave gaps below their end.
constexpr int32_t kWindow = 4096;
constexpr int64_t kStride = 4 * kWindow;  // one window analysed in every four
constexpr int64_t kMinWindows = 4;        // about 1.5 s of audio before anything is judged
constexpr double kBandHz = 250;           // the spectrum is judged in bands this wide
constexpr double kContentDb = 70;         // a band this far below the strongest holds nothing
constexpr double kHighsFromHz = 5000;     // the highs that broadband content must carry...
constexpr double kHighsToHz = 10000;
constexpr double kHighsDb = 55;      // ...at most this far below the strongest band
constexpr double kSilenceDb = -150;  // highs below this are digital silence
constexpr double kSpanHz = 2000;     // the content runs on this far below the end...
constexpr double kCliffGapHz = 500;  // ...and from this far above it (the lowpass's slope)...
constexpr double kCliffDb = 30;      // ...the level stays at least this much lower
constexpr int64_t kWideBandBitRate = 200000;
constexpr double kNarrowEndHz = 18000;

struct SpectrumEnd {
    double hz = 0;        // 0: not judged
    bool abrupt = false;  // the energy falls off a cliff there, as a lowpass leaves it
};

double Db(double power) {
    return 10 * std::log10(power + 1e-30);
}

double PowerMean(const std::vector<double>& levels, size_t from, size_t to) {
    double sum = 0;
    for (size_t b = from; b < to; ++b) sum += std::pow(10.0, levels[b] / 10);
    return Db(sum / static_cast<double>(to - from));
}

// Where content ends in bands of `bandHz` (levels in dB), and whether it ends in a cliff.
SpectrumEnd FindEnd(const std::vector<double>& levels, double bandHz) {
    const auto bandAt = [bandHz](double hz) { return static_cast<size_t>(hz / bandHz); };
    const size_t highsTo = bandAt(kHighsToHz);
    if (highsTo >= levels.size()) return {};  // a rate too low to carry highs
    const double strongest = *std::max_element(levels.begin(), levels.end());
    const double highs = PowerMean(levels, bandAt(kHighsFromHz), highsTo);
    if (highs < kSilenceDb || highs < strongest - kHighsDb) return {};
    const double floor = strongest - kContentDb;
    size_t end = levels.size() - 1;
    while (end > 0 && levels[end] < floor) --end;
    SpectrumEnd found{static_cast<double>(end + 1) * bandHz, false};
    const size_t span = bandAt(kSpanHz);
    const size_t gap = bandAt(kCliffGapHz);
    if (end < span || end + span >= levels.size()) return found;  // no room to judge a cliff
    for (size_t b = end - span; b <= end; ++b) {
        if (levels[b] < floor) return found;  // lines or gaps below: not broadband content
    }
    const double below = PowerMean(levels, end - span / 2, end + 1);
    const double above = *std::max_element(levels.begin() + static_cast<ptrdiff_t>(end + gap),
                                           levels.begin() + static_cast<ptrdiff_t>(end + span + 1));
    found.abrupt = below - above >= kCliffDb;
    return found;
}

// The end of an averaged power spectrum (`power`: summed over `windows` Hann windows).
SpectrumEnd EndOf(const std::vector<double>& power, int64_t windows, int32_t sampleRate) {
    if (windows < kMinWindows) return {};
    const double binHz = static_cast<double>(sampleRate) / kWindow;
    const auto perBand = std::max<size_t>(1, static_cast<size_t>(std::lround(kBandHz / binHz)));
    // A Hann window's squares sum to 3/8 of its length: dividing by it makes a bin of white
    // noise read its variance, so that levels are comparable with kSilenceDb.
    const double norm = static_cast<double>(perBand * windows) * kWindow * 3.0 / 8.0;
    std::vector<double> levels;  // dB per band, from the first bin above DC
    for (size_t from = 1; from + perBand <= power.size(); from += perBand) {
        double sum = 0;
        for (size_t k = from; k < from + perBand; ++k) sum += power[k];
        levels.push_back(Db(sum / norm));
    }
    return FindEnd(levels, binHz * static_cast<double>(perBand));
}

// Whether FFmpeg knows `codec` ("MP3", "AAC", "Vorbis", "Opus": its codec names, any case) as
// lossy only.
bool IsLossy(const std::string& codec) {
    std::string name;
    for (const char c : codec)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(name.c_str());
    return descriptor && (descriptor->props & AV_CODEC_PROP_LOSSY) != 0 &&
           (descriptor->props & AV_CODEC_PROP_LOSSLESS) == 0;
}

}  // namespace

void BandwidthMeter::FreeTx::operator()(AVTXContext* context) const {
    av_tx_uninit(&context);
}

BandwidthMeter::BandwidthMeter(int32_t sampleRate) : sampleRate_(sampleRate) {
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) return;
    AVTXContext* context = nullptr;
    const float scale = 1.0F;
    if (av_tx_init(&context, &transform_, AV_TX_FLOAT_RDFT, 0, kWindow, &scale, AV_TX_UNALIGNED) <
        0) {
        return;
    }
    tx_.reset(context);
    hann_.resize(kWindow);
    for (int32_t i = 0; i < kWindow; ++i)
        hann_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kWindow));
    window_.resize(kWindow);
    spectrum_.resize(kWindow + 2);
    power_.assign(kWindow / 2 + 1, 0.0);
}

BandwidthMeter::~BandwidthMeter() = default;

void BandwidthMeter::Add(const AVFrame& frame) {
    if (!tx_ || (frame.sample_rate != 0 && frame.sample_rate != sampleRate_)) return;
    if (!InterleavedSamples(frame, samples_)) return;
    const int32_t channels = FrameChannels(frame);
    const int64_t count = frame.nb_samples;
    for (int64_t i = 0; i < count;) {
        if (phase_ >= kWindow) {  // between windows: skip to the next one
            const int64_t skip = std::min(kStride - phase_, count - i);
            i += skip;
            phase_ = (phase_ + skip) % kStride;
            continue;
        }
        float sum = 0;
        for (int32_t c = 0; c < channels; ++c) sum += samples_[i * channels + c];
        window_[phase_] = sum / static_cast<float>(channels);
        ++i;
        if (++phase_ == kWindow) Analyse();
    }
}

void BandwidthMeter::Analyse() {
    for (int32_t i = 0; i < kWindow; ++i) window_[i] *= hann_[i];
    transform_(tx_.get(), spectrum_.data(), window_.data(), sizeof(float));
    for (size_t k = 0; k < power_.size(); ++k) {
        const double re = spectrum_[2 * k];
        const double im = spectrum_[2 * k + 1];
        power_[k] += re * re + im * im;
    }
    ++windows_;
}

double BandwidthMeter::EndHz() const {
    return EndOf(power_, windows_, sampleRate_).hz;
}

bool BandwidthMeter::LikelyTranscoded(int64_t bitRate, const std::string& codec) const {
    if (bitRate < kWideBandBitRate || !IsLossy(codec)) return false;
    const SpectrumEnd end = EndOf(power_, windows_, sampleRate_);
    return end.abrupt && end.hz > 0 && end.hz < kNarrowEndHz;
}

}  // namespace tunelark
