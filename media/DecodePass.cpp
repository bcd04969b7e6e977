/*
 * Decodes the chosen audio and video streams of an opened container in one read through its
 * packets and reports what it found. RunPass builds a Pass over a PassPlan and a stop token:
 * Prepare allocates the packet and frame buffers, sets every other stream to be discarded and
 * opens one single-threaded decoder per chosen stream, and Run then reads packets until the input
 * ends, a stop is requested, a read fails or a budget runs out. Audio packets are decoded in full,
 * and each usable frame is counted and handed to the plan's onAudio callback. Video packets are
 * only counted and timed, except that the first key frame and the last one seen are each decoded
 * on their own. All findings collect in one PassResult.
 */
#include "media/DecodePass.h"

#include <algorithm>

#include "media/FfmpegHandles.h"
#include "media/MediaNames.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace tunelark {
namespace {

// The largest picture a key frame may decode to (8K): a hostile header cannot make the decoder
// ask for gigabytes.
constexpr int64_t kMaxPixels = int64_t{7680} * 4320;

// Returns an empty handle with `why` set on failure; the two messages tell a codec with no decoder
// apart from a decoder that will not open with the stream's parameters.
ffmpeg::Codec OpenDecoder(const AVStream& stream, std::string& why) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    ffmpeg::Codec context(avcodec_alloc_context3(codec));
    if (!codec || !context) {
        why = "no decoder for " + CodecName(stream.codecpar->codec_id);
        return nullptr;
    }
    int error = avcodec_parameters_to_context(context.get(), stream.codecpar);
    // Frame timestamps come back in this base, the one Seconds later turns into seconds.
    context->pkt_timebase = stream.time_base;
    // One thread: the pass is bound by decoding one stream in order, and threads would multiply
    // the memory a hostile file can ask for.
    context->thread_count = 1;
    // Each step runs only while every step before it succeeded, so the first error decides the
    // outcome.
    if (error >= 0) error = av_opt_set_int(context.get(), "max_pixels", kMaxPixels, 0);
    if (error >= 0) error = avcodec_open2(context.get(), codec, nullptr);
    if (error < 0) {
        why = "cannot decode " + CodecName(stream.codecpar->codec_id);
        return nullptr;
    }
    return context;
}

bool IsBad(const AVFrame& frame) {
    return frame.decode_error_flags != 0 || (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0;
}

class Pass final {
public:
    Pass(const PassPlan& plan, const std::stop_token& stop) : plan_(plan), stop_(stop) {}

    PassResult Run() {
        if (!Prepare()) return result_;
        while (result_.end == PassEnd::Finished) {
            if (stop_.stop_requested()) {
                result_.end = PassEnd::Stopped;
                break;
            }
            const int error = av_read_frame(plan_.format, packet_.get());
            if (error < 0) {
                EndOfInput(error);
                break;
            }
            // The packet that crosses the budget is still handled; the loop ends only after it,
            // once `end` is no longer Finished.
            if (++packets_ > plan_.packetBudget) result_.end = PassEnd::OverBudget;
            if (packet_->stream_index == plan_.audio) OnAudioPacket(packet_.get());
            if (packet_->stream_index == plan_.video) OnVideoPacket();
            av_packet_unref(packet_.get());
        }
        // Draining and the last key frame happen only when nothing ended the pass early.
        if (result_.end == PassEnd::Finished) {
            OnAudioPacket(nullptr);  // drains the decoder
            DecodeLastKeyFrame();
        }
        // A stop requested while draining still turns the result into Stopped.
        if (stop_.stop_requested()) result_.end = PassEnd::Stopped;
        return result_;
    }

private:
    bool Prepare() {
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        lastKey_.reset(av_packet_alloc());
        if (!packet_ || !frame_ || !lastKey_) return Fail("out of memory");
        // Unwanted streams are set to be skipped by the demuxer; an index of -1 matches no stream.
        for (unsigned i = 0; i < plan_.format->nb_streams; ++i) {
            const bool wanted =
                static_cast<int>(i) == plan_.audio || static_cast<int>(i) == plan_.video;
            plan_.format->streams[i]->discard = wanted ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
        if (plan_.audio >= 0) {
            audio_ = OpenDecoder(*plan_.format->streams[plan_.audio], result_.why);
            if (!audio_) return Fail(result_.why);
        }
        if (plan_.video >= 0) {
            video_ = OpenDecoder(*plan_.format->streams[plan_.video], result_.why);
            if (!video_) return Fail(result_.why);
        }
        return true;
    }

    bool Fail(std::string why) {
        result_.end = PassEnd::NoDecoder;
        result_.why = std::move(why);
        return false;
    }

    void EndOfInput(int error) {
        if (error == AVERROR_EOF) return;
        // AVERROR_EXIT, or any error once a stop is asked for, counts as a stop rather than a read
        // failure; AVERROR_EOF leaves the pass Finished.
        if (error == AVERROR_EXIT || stop_.stop_requested()) {
            result_.end = PassEnd::Stopped;
            return;
        }
        result_.end = PassEnd::ReadFailed;
        result_.readError = error;
    }

    double Seconds(const AVStream& stream, int64_t timestamp) const {
        return StreamSeconds(*plan_.format, stream, timestamp);
    }

    void CountBadAudio(const AVPacket* packet) {
        // Every bad event is counted, but only the first records a time, and not when draining
        // (null packet) or when the packet has no pts.
        if (result_.audioBadFrames++ == 0 && packet && packet->pts != AV_NOPTS_VALUE) {
            result_.firstBadAt = Seconds(*plan_.format->streams[plan_.audio], packet->pts);
        }
    }

    // Sends one packet (nullptr: the end) and takes every frame it gives.
    void OnAudioPacket(const AVPacket* packet) {
        if (!audio_) return;
        if (packet && (packet->flags & AV_PKT_FLAG_CORRUPT)) CountBadAudio(packet);
        int error = avcodec_send_packet(audio_.get(), packet);
        if (error < 0 && error != AVERROR(EAGAIN) && error != AVERROR_EOF) CountBadAudio(packet);
        for (;;) {
            error = avcodec_receive_frame(audio_.get(), frame_.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return;
            if (error < 0) {
                CountBadAudio(packet);
                return;
            }
            OnAudioFrame(packet);
            av_frame_unref(frame_.get());
            // Once the sample budget has ended the pass, the remaining frames are left in the
            // decoder.
            if (result_.end != PassEnd::Finished) return;
        }
    }

    void OnAudioFrame(const AVPacket* packet) {
        const AVFrame& frame = *frame_;
        if (IsBad(frame)) CountBadAudio(packet);
        // Frames without samples or a rate are skipped before the division below.
        if (frame.nb_samples <= 0 || frame.sample_rate <= 0) return;
        if (result_.audioSamples == 0) {
            const int64_t at = frame.best_effort_timestamp;
            if (at != AV_NOPTS_VALUE) {
                result_.audioStart = Seconds(*plan_.format->streams[plan_.audio], at);
            }
        }
        result_.audioSamples += frame.nb_samples;
        result_.audioSeconds += static_cast<double>(frame.nb_samples) / frame.sample_rate;
        // At least one channel is counted, so a stereo frame of 1152 samples adds 2304 against the
        // budget.
        samplesAll_ += int64_t{frame.nb_samples} * std::max(1, frame.ch_layout.nb_channels);
        if (samplesAll_ > plan_.sampleBudget) {
            result_.end = PassEnd::OverBudget;
            return;
        }
        if (plan_.onAudio) plan_.onAudio(frame);
    }

    void OnVideoPacket() {
        const AVStream& stream = *plan_.format->streams[plan_.video];
        ++result_.videoPackets;
        if (packet_->flags & AV_PKT_FLAG_CORRUPT) ++result_.videoBadPackets;
        // The packet's end, pts (or dts) plus its duration, pushes videoEnd forward and never
        // back.
        const int64_t at = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        if (at != AV_NOPTS_VALUE) {
            result_.videoEnd = std::max(result_.videoEnd, Seconds(stream, at + packet_->duration));
        }
        if (!(packet_->flags & AV_PKT_FLAG_KEY)) return;
        // The first key frame is decoded at once; each later one only replaces the kept copy,
        // which DecodeLastKeyFrame decodes at the end.
        if (++result_.keyFrames == 1) {
            DecodeAlone(*packet_);
        } else {
            av_packet_unref(lastKey_.get());
            // A key frame that cannot be kept counts as failed.
            if (av_packet_ref(lastKey_.get(), packet_.get()) < 0) ++result_.keyFramesFailed;
        }
    }

    void DecodeLastKeyFrame() {
        if (video_ && lastKey_->size > 0) DecodeAlone(*lastKey_);
    }

    // Decodes one key frame from a clean decoder: it needs nothing before it.
    void DecodeAlone(const AVPacket& packet) {
        // Flushing before and after keeps the frame free of earlier state and leaves the decoder
        // clean for the next call.
        avcodec_flush_buffers(video_.get());
        bool decoded = false;
        // Sending the end right after the packet drains the decoder, so receiving stops at
        // AVERROR_EOF.
        bool bad = avcodec_send_packet(video_.get(), &packet) < 0 ||
                   avcodec_send_packet(video_.get(), nullptr) < 0;
        while (!bad) {
            const int error = avcodec_receive_frame(video_.get(), frame_.get());
            if (error == AVERROR_EOF) break;
            bad = error < 0 || IsBad(*frame_);
            decoded = decoded || error >= 0;
            av_frame_unref(frame_.get());
        }
        avcodec_flush_buffers(video_.get());
        // A key frame fails if any step errs, a frame is marked bad, or no frame comes out; only
        // the first failure records its time.
        if (bad || !decoded) {
            if (result_.keyFramesFailed++ == 0 && packet.pts != AV_NOPTS_VALUE) {
                result_.failedKeyAt = Seconds(*plan_.format->streams[plan_.video], packet.pts);
            }
        }
    }

    // Held by reference: the plan and token must outlive the Pass, which RunPass keeps for one
    // call only.
    const PassPlan& plan_;
    const std::stop_token& stop_;
    PassResult result_;
    ffmpeg::Codec audio_;
    ffmpeg::Codec video_;
    ffmpeg::Packet packet_;
    ffmpeg::Packet lastKey_;
    ffmpeg::Frame frame_;
    int64_t packets_ = 0;
    int64_t samplesAll_ = 0;
};

}  // namespace

// The timestamp times the stream's time base, less the container's start time (AV_TIME_BASE
// units): with a base of 1/1000, timestamp 5000 and start_time 1 000 000, that is 5 - 1 = 4
// seconds.
double StreamSeconds(const AVFormatContext& format, const AVStream& stream, int64_t timestamp) {
    const double base = format.start_time != AV_NOPTS_VALUE
                            ? static_cast<double>(format.start_time) / AV_TIME_BASE
                            : 0.0;
    return static_cast<double>(timestamp) * av_q2d(stream.time_base) - base;
}

PassResult RunPass(const PassPlan& plan, const std::stop_token& stop) {
    return Pass(plan, stop).Run();
}

}  // namespace tunelark
