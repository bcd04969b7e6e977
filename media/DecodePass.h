#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace tunelark {

// What one pass over a file is to do: decode every packet of one audio stream (handing each
// frame to `onAudio`), demux one video stream whole and decode its first and last key frames.
// The other streams are discarded. The budgets end the pass on a hostile file.
struct PassPlan {
    AVFormatContext* format = nullptr;
    int audio = -1;  // stream indexes, -1 for none
    int video = -1;
    int64_t sampleBudget = 0;  // decoded samples of all channels together
    int64_t packetBudget = 0;
    std::function<void(const AVFrame&)> onAudio;
};

enum class PassEnd {
    Finished,    // the file's end
    Stopped,     // the stop token was raised
    ReadFailed,  // the demuxer gave up before the end (`readError`)
    OverBudget,  // more samples or packets than the file's size can hold
    NoDecoder,   // a stream's decoder cannot be opened (`why`)
};

struct PassResult {
    PassEnd end = PassEnd::Finished;
    int readError = 0;
    std::string why;
    // Audio: how much decoded, from where, and how many frames could not be.
    int64_t audioSamples = 0;  // per channel
    double audioSeconds = 0;
    double audioStart = 0;  // the first frame's time from the file's start
    int audioBadFrames = 0;
    double firstBadAt = 0;
    // Video: how far its packets reach and whether its key frames decode.
    int64_t videoPackets = 0;
    int videoBadPackets = 0;
    double videoEnd = 0;
    int keyFrames = 0;
    int keyFramesFailed = 0;
    double failedKeyAt = 0;

    [[nodiscard]] double AudioEnd() const { return audioStart + audioSeconds; }
};

// Runs the pass; returns PassEnd::Stopped soon after `stop` is raised.
[[nodiscard]] PassResult RunPass(const PassPlan& plan, const std::stop_token& stop);

// A time of `stream` in seconds from the file's start (its start_time, else 0).
[[nodiscard]] double StreamSeconds(const AVFormatContext& format, const AVStream& stream,
                                   int64_t timestamp);

}  // namespace tunelark
