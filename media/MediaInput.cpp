#include "media/MediaInput.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace tunelark {
namespace {

// The demuxers of single files that songs and MVs come in. HLS, DASH, concat, image sequences
// and the like are left out: they open other files and addresses that a file names.
constexpr const char* kFormats =
    "mp3,aac,flac,ogg,mov,matroska,webm,wav,w64,aiff,flv,asf,avi,mpegts,mpeg,ape,wv,ac3,eac3,"
    "dts,truehd,amr,caf,tta,au";
// Enough to find the streams of any real file; a bound on what a hostile one makes us read
// before the pass begins.
constexpr const char* kProbeSize = "5000000";
constexpr const char* kAnalyzeMicroseconds = "5000000";

int Interrupted(void* opaque) {
    return static_cast<const std::stop_token*>(opaque)->stop_requested() ? 1 : 0;
}

}  // namespace

std::string FfmpegError(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

MediaInput OpenMediaInput(MediaSource& source, const std::stop_token& stop, int& error,
                          int64_t formatProbeBytes) {
    MediaInput input;
    input.io = source.MakeIo(stop);
    AVFormatContext* format = avformat_alloc_context();
    if (!input.io || !format) {
        avformat_free_context(format);
        error = AVERROR(ENOMEM);
        return {};
    }
    format->pb = input.io.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback = {&Interrupted, const_cast<std::stop_token*>(&stop)};
    AVDictionary* raw = nullptr;
    av_dict_set(&raw, "format_whitelist", kFormats, 0);
    av_dict_set(&raw, "protocol_whitelist", "none", 0);
    av_dict_set(&raw, "probesize", kProbeSize, 0);
    av_dict_set_int(&raw, "formatprobesize", formatProbeBytes, 0);
    av_dict_set(&raw, "analyzeduration", kAnalyzeMicroseconds, 0);
    av_dict_set(&raw, "max_streams", std::to_string(kMaxStreams).c_str(), 0);
    std::unique_ptr<AVDictionary, ffmpeg::FreeDictionary> options(raw);
    raw = options.release();
    // On failure avformat_open_input frees the context itself.
    error = avformat_open_input(&format, "", nullptr, &raw);
    options.reset(raw);
    if (error < 0) return {};
    input.format.reset(format);
    error = avformat_find_stream_info(format, nullptr);
    if (error < 0) return {};
    error = 0;
    return input;
}

}  // namespace tunelark
