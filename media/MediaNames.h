#pragma once

#include <string>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavformat/avformat.h>
}

namespace tunelark {

// A codec as people know it: "MP3", "AAC", "FLAC", "Vorbis", "H.264", "HEVC", "VP9".
[[nodiscard]] std::string CodecName(AVCodecID codec);

// The container as the saved names have it: "MP3", "M4A" (an MP4 without video), "MP4",
// "FLAC", "OGG", "WEBM", "MKV", ...; `hasVideo` tells MP4 from M4A. "" when unknown.
[[nodiscard]] std::string ContainerName(const AVFormatContext& format, bool hasVideo);

}  // namespace tunelark
