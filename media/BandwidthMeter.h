#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/tx.h>
}

namespace tunelark {

// Where the spectrum of decoded audio ends, to tell a lossy file re-encoded from a lower bitrate:
// the lowpass of the first encode stays in the audio whatever bitrate it is encoded at later.
// Cheap: one Hann-windowed transform (FFmpeg's own RDFT) of a mono mix in every few windows of
// samples, their powers averaged over the file. The mono mix averages the channels (a file whose
// channels cancel out would read as quiet; none that is sold does). One thread at a time.
class BandwidthMeter final {
public:
    // A meter that ignores every frame when `sampleRate` is not a sane audio rate.
    explicit BandwidthMeter(int32_t sampleRate);
    ~BandwidthMeter();
    BandwidthMeter(const BandwidthMeter&) = delete;
    BandwidthMeter& operator=(const BandwidthMeter&) = delete;

    // Takes one decoded frame; frames it cannot read, or of another sample rate, are skipped.
    void Add(const AVFrame& frame);

    // The frequency in Hz at which the averaged spectrum ends; 0 when it is not judged: too
    // little audio, or content without energy in the highs (a low tone, near silence).
    [[nodiscard]] double EndHz() const;

    // A lossy file ("MP3", "AAC", ...) whose bitrate promises a wide band but whose broadband
    // content ends abruptly far below it.
    [[nodiscard]] bool LikelyTranscoded(int64_t bitRate, const std::string& codec) const;

private:
    void Analyse();

    struct FreeTx {
        void operator()(AVTXContext* context) const;
    };
    std::unique_ptr<AVTXContext, FreeTx> tx_;
    av_tx_fn transform_ = nullptr;
    int32_t sampleRate_ = 0;
    std::vector<float> hann_;
    std::vector<float> window_;    // the mono mix of the window being filled
    std::vector<float> spectrum_;  // the transform's output: re, im pairs
    std::vector<double> power_;    // summed power per bin over the analysed windows
    int64_t windows_ = 0;          // how many were analysed
    int64_t phase_ = 0;            // where the next sample falls in the stride
    std::vector<float> samples_;   // the frame being read, interleaved
};

}  // namespace tunelark
