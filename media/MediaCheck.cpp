#include "media/MediaCheck.h"

#include <algorithm>

#include "media/AudioSamples.h"
#include "media/BandwidthMeter.h"
#include "media/DecodePass.h"
#include "media/FrameWorker.h"
#include "media/LoudnessMeter.h"
#include "media/MediaInput.h"
#include "media/MediaMagic.h"
#include "media/MediaNames.h"
#include "media/MediaSource.h"
#include "media/NotMedia.h"

namespace tunelark {
namespace {

// More frames than this that fail to decode make a file damaged: a real file may have a bad
// frame or two at a join, which no one hears.
constexpr int kMostBadFrames = 3;
// How far short of its own duration a stream may end: encoder delay and padding are a few
// frames; a file cut at 99 % of a 4-minute song is 2.4 s short.
constexpr double kShortfallSeconds = 0.25;
constexpr double kShortfallShare = 0.005;
// The most decoded audio (samples of all channels) a byte of file may give, and a floor for
// small files: the thriftiest real codec (Opus at 6 kbps) gives about 128; FLAC of digital
// silence far more, so a small file claiming hours is cut off rather than measured for minutes.
constexpr int64_t kSamplesPerByte = 128;
constexpr int64_t kSampleFloor = int64_t{48000} * 2 * 60;
constexpr int64_t kBytesPerPacket = 4;
constexpr int64_t kPacketFloor = 100000;
// What an audio header may claim and still be audio.
constexpr int32_t kLowestRate = 1000;
constexpr int32_t kHighestRate = 768000;

MediaCheck Verdict(MediaVerdict verdict, std::string message) {
    MediaCheck check;
    check.verdict = verdict;
    check.message = std::move(message);
    return check;
}

MediaCheck Damaged(const std::string& why) {
    return Verdict(MediaVerdict::Damaged, "damaged: " + why);
}

// The video stream that is a picture in motion, not a cover: the largest one.
int BestVideo(const AVFormatContext& format) {
    int best = -1;
    int64_t bestPixels = -1;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream& stream = *format.streams[i];
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            continue;
        }
        const int64_t pixels = int64_t{stream.codecpar->width} * stream.codecpar->height;
        if (pixels > bestPixels) {
            best = static_cast<int>(i);
            bestPixels = pixels;
        }
    }
    return best;
}

bool DurationsTrusted(const AVFormatContext& format) {
    return format.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
}

// Where a stream says it ends, in seconds from the file's start; negative when it does not say
// (or only guessed it from the bitrate).
double DeclaredEnd(const AVFormatContext& format, const AVStream& stream) {
    if (!DurationsTrusted(format) || stream.duration == AV_NOPTS_VALUE || stream.duration <= 0)
        return -1;
    const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    return StreamSeconds(format, stream, start + stream.duration);
}

double DeclaredLength(const AVFormatContext& format) {
    if (!DurationsTrusted(format) || format.duration == AV_NOPTS_VALUE || format.duration <= 0)
        return -1;
    return static_cast<double>(format.duration) / AV_TIME_BASE;
}

bool EndsShort(double reached, double expected) {
    return expected > 0 &&
           reached < expected - std::max(kShortfallSeconds, expected * kShortfallShare);
}

std::string StopsAt(double reached, double expected) {
    return "decoding stops at " + FormatDuration(reached) + " of " + FormatDuration(expected);
}

MediaFormat Describe(const AVFormatContext& format, int audio, int video, const PassResult& pass) {
    MediaFormat described;
    described.container = ContainerName(format, video >= 0);
    described.bitRate = format.bit_rate;
    if (audio >= 0) {
        const AVCodecParameters& codec = *format.streams[audio]->codecpar;
        described.audioCodec = CodecName(codec.codec_id);
        described.sampleRate = codec.sample_rate;
        described.channels = codec.ch_layout.nb_channels;
        if (video < 0 && codec.bit_rate > 0) described.bitRate = codec.bit_rate;
        described.seconds = pass.audioSeconds;
    }
    if (video >= 0) {
        const AVCodecParameters& codec = *format.streams[video]->codecpar;
        described.videoCodec = CodecName(codec.codec_id);
        described.width = codec.width;
        described.height = codec.height;
        const double length = DeclaredLength(format);
        described.seconds = length > 0 ? length : std::max(pass.videoEnd, pass.AudioEnd());
    }
    return described;
}

// Whether the decoded streams reach the ends their headers promise; the words when not.
std::optional<std::string> Shortfall(const AVFormatContext& format, int audio, int video,
                                     const PassResult& pass) {
    double reachedAll = 0;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const double expected = DeclaredEnd(format, *format.streams[i]);
        const bool isAudio = static_cast<int>(i) == audio;
        const bool isVideo = static_cast<int>(i) == video;
        if (!isAudio && !isVideo) {
            reachedAll = std::max(reachedAll, expected);
            continue;
        }
        const double reached = isAudio ? pass.AudioEnd() : pass.videoEnd;
        if (EndsShort(reached, expected)) return StopsAt(reached, expected);
        reachedAll = std::max(reachedAll, reached);
    }
    const double length = DeclaredLength(format);
    if (EndsShort(reachedAll, length)) return StopsAt(reachedAll, length);
    return std::nullopt;
}

// What a finished pass says of the file: nothing when it is clean.
std::optional<std::string> Fault(const AVFormatContext& format, int audio, int video,
                                 const PassResult& pass) {
    switch (pass.end) {
        case PassEnd::NoDecoder:
            return pass.why;
        case PassEnd::OverBudget:
            return "it decodes to far more than its size can hold";
        default:
            break;
    }
    if (pass.audioBadFrames > kMostBadFrames) {
        return std::to_string(pass.audioBadFrames) + " audio frames cannot be decoded, from " +
               FormatDuration(pass.firstBadAt);
    }
    if (pass.keyFramesFailed > 0) {
        return "its video cannot be decoded at " + FormatDuration(pass.failedKeyAt);
    }
    if (pass.videoBadPackets > kMostBadFrames) {
        return std::to_string(pass.videoBadPackets) + " video frames are corrupt";
    }
    if (audio >= 0 && pass.audioSamples == 0) return "its audio cannot be decoded";
    if (auto shortfall = Shortfall(format, audio, video, pass)) return shortfall;
    if (pass.end == PassEnd::ReadFailed) {
        return "reading stops at " + FormatDuration(std::max(pass.AudioEnd(), pass.videoEnd)) +
               " (" + FfmpegError(pass.readError) + ")";
    }
    return std::nullopt;
}

// The words for a source FFmpeg cannot open.
MediaCheck Unopened(const MediaSource& source, const std::string& first, int error,
                    MediaRole role) {
    if (Mp4WithoutIndex(source))
        return Damaged("cut short: the MP4's index (its moov box) is missing or incomplete");
    if (StartsLikeMedia(first)) {
        // FFmpeg refuses more streams than allowed, or sizes past its limits, as out of memory.
        return Damaged("it cannot be opened (" +
                       (error == AVERROR(ENOMEM) ? std::string("more streams or larger sizes "
                                                               "than a real file has")
                                                 : FfmpegError(error)) +
                       ")");
    }
    return Verdict(MediaVerdict::NotMedia, NotMediaWords(ByteKind::Other, "", source.Size(), role));
}

bool AudioHeaderSane(const AVCodecParameters& codec) {
    return codec.sample_rate >= kLowestRate && codec.sample_rate <= kHighestRate &&
           codec.ch_layout.nb_channels >= 1 && codec.ch_layout.nb_channels <= kMaxAudioChannels;
}

// Loudness and spectrum of the audio, measured as it is decoded: the loudness and its true peak
// (together about what decoding costs) on a thread of their own, the bandwidth on the decoding
// one. (A third thread for the true peak was slower on two cores.)
class Meters final {
public:
    Meters(int32_t channels, int32_t sampleRate)
        : loudness_(channels, sampleRate),
          bandwidth_(sampleRate),
          worker_([this](const AVFrame& frame) { loudness_.Add(frame); }) {}

    void Add(const AVFrame& frame) {
        worker_.Add(frame);
        bandwidth_.Add(frame);
    }

    void Finish(MediaCheck& check) {
        worker_.Finish();
        check.loudness = loudness_.Result();
        check.spectrumEndHz = bandwidth_.EndHz();
        check.likelyTranscoded =
            bandwidth_.LikelyTranscoded(check.format.bitRate, check.format.audioCodec);
    }

private:
    LoudnessMeter loudness_;
    BandwidthMeter bandwidth_;
    FrameWorker worker_;  // last: it ends before the meters it feeds
};

// A file with no audio for a song, or with neither audio nor video.
MediaCheck NothingToPlay(const AVFormatContext& format, int video, MediaRole role) {
    MediaCheck check = Verdict(MediaVerdict::NotMedia, "");
    check.format = Describe(format, -1, video, {});
    check.message =
        std::string(video < 0 ? "the file holds no sound or picture" : "the file has no sound") +
        " (" + FormatSummary(check.format) + "), not " + std::string(RoleWords(role));
    return check;
}

// The pass over an opened file, with the meters on its audio, and the verdict.
MediaCheck Examine(AVFormatContext& format, int64_t size, MediaRole role,
                   const std::stop_token& stop) {
    PassPlan plan;
    plan.format = &format;
    plan.audio = std::max(-1, av_find_best_stream(&format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0));
    plan.video = BestVideo(format);
    if (plan.audio < 0 && (plan.video < 0 || role == MediaRole::Song))
        return NothingToPlay(format, plan.video, role);
    std::optional<Meters> meters;
    if (plan.audio >= 0) {
        const AVCodecParameters& codec = *format.streams[plan.audio]->codecpar;
        if (!AudioHeaderSane(codec)) {
            return Damaged("its audio header claims " + std::to_string(codec.sample_rate) +
                           " Hz and " + std::to_string(codec.ch_layout.nb_channels) + " channels");
        }
        meters.emplace(codec.ch_layout.nb_channels, codec.sample_rate);
        plan.onAudio = [&meters](const AVFrame& frame) { meters->Add(frame); };
    }
    plan.sampleBudget = size * kSamplesPerByte + kSampleFloor;
    plan.packetBudget = size / kBytesPerPacket + kPacketFloor;
    const PassResult pass = RunPass(plan, stop);
    if (pass.end == PassEnd::Stopped) return Verdict(MediaVerdict::Stopped, "");
    MediaCheck check = Verdict(MediaVerdict::Clean, "");
    check.format = Describe(format, plan.audio, plan.video, pass);
    check.extension = check.format.container.empty() ? "" : "." + check.format.container;
    if (const auto fault = Fault(format, plan.audio, plan.video, pass)) {
        check.verdict = MediaVerdict::Damaged;
        check.message = "damaged: " + *fault;
        check.format.seconds = std::max(pass.AudioEnd(), pass.videoEnd);
        return check;
    }
    if (meters) meters->Finish(check);
    return check;
}

MediaCheck CheckSource(MediaSource& source, MediaRole role, const std::stop_token& stop) {
    if (stop.stop_requested()) return Verdict(MediaVerdict::Stopped, "");
    const std::string first = source.Bytes(0, kSniffBytes);
    const ByteKind kind = SniffBytes(first);
    if (kind != ByteKind::Other) {
        return Verdict(MediaVerdict::NotMedia, NotMediaWords(kind, "", source.Size(), role));
    }
    int error = 0;
    const MediaInput input = OpenMediaInput(source, stop, error);
    if (stop.stop_requested()) return Verdict(MediaVerdict::Stopped, "");
    if (!input.format) return Unopened(source, first, error, role);
    return Examine(*input.format, source.Size(), role, stop);
}

}  // namespace

std::optional<MediaFormat> ProbeMedia(const std::filesystem::path& file) {
    std::string why;
    std::optional<MediaSource> source = MediaSource::OpenFile(file, why);
    if (!source) return {};
    const std::string first = source->Bytes(0, kSniffBytes);
    if (SniffBytes(first) != ByteKind::Other) return {};
    const std::stop_source never;
    const std::stop_token stop = never.get_token();
    int error = 0;
    const MediaInput input = OpenMediaInput(*source, stop, error, GlanceBytes(first));
    if (!input.format) return {};
    AVFormatContext& format = *input.format;
    const int audio =
        std::max(-1, av_find_best_stream(&format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0));
    const int video = BestVideo(format);
    if (audio < 0 && video < 0) return {};
    MediaFormat described = Describe(format, audio, video, {});
    // What the container says of its length, unverified: nothing was decoded.
    if (described.seconds <= 0 && format.duration > 0) {
        described.seconds = static_cast<double>(format.duration) / AV_TIME_BASE;
    }
    return described;
}

MediaCheck CheckMedia(const std::filesystem::path& file, MediaRole role, std::stop_token stop) {
    std::string why;
    std::optional<MediaSource> source = MediaSource::OpenFile(file, why);
    if (!source) return Damaged("the file cannot be read (" + why + ")");
    return CheckSource(*source, role, stop);
}

MediaCheck CheckMediaBytes(std::string_view bytes, MediaRole role, std::stop_token stop) {
    MediaSource source = MediaSource::FromBytes(bytes);
    return CheckSource(source, role, stop);
}

void QuietMediaLibraries() {
    av_log_set_level(AV_LOG_QUIET);
}

}  // namespace tunelark
