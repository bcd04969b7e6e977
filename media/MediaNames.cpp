/*
 * Maps FFmpeg's codec IDs and demuxers to the names the program shows and puts in saved names.
 * CodecName tries a table of well-known codecs first, then the PCM range of IDs, then FFmpeg's own
 * descriptor name in upper case. ContainerName takes the first name of the demuxer's list and
 * renames a few of them. For those it uses whether the file has video, or, for Matroska, the
 * codecs of every stream.
 */
#include "media/MediaNames.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

extern "C" {
#include <libavcodec/codec_desc.h>
}

namespace tunelark {
namespace {

std::string Upper(std::string_view text) {
    std::string upper(text);
    // This upper-cases ASCII letters only, the same in any locale; every other byte, UTF-8
    // included, passes through unchanged.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return upper;
}

// The first name of a demuxer's list ("mov,mp4,m4a,3gp,3g2,mj2" -> "mov").
std::string_view FirstName(const char* names) {
    const std::string_view all = names ? names : "";
    // With no comma, find gives npos and substr keeps the whole list; a null list gives "".
    return all.substr(0, all.find(','));
}

// Whether every stream of a Matroska file holds a codec WebM allows.
bool OnlyWebmCodecs(const AVFormatContext& format) {
    // A file with no streams passes this loop and is named WEBM; a single stream outside the list
    // makes it MKV.
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        switch (format.streams[i]->codecpar->codec_id) {
            case AV_CODEC_ID_VP8:
            case AV_CODEC_ID_VP9:
            case AV_CODEC_ID_AV1:
            case AV_CODEC_ID_OPUS:
            case AV_CODEC_ID_VORBIS:
            case AV_CODEC_ID_WEBVTT:
                // The break only leaves the switch, so the loop goes on to the next stream.
                break;
            default:
                return false;
        }
    }
    return true;
}

}  // namespace

std::string CodecName(AVCodecID codec) {
    static constexpr std::array<std::pair<AVCodecID, const char*>, 21> kNames = {{
        {AV_CODEC_ID_MP3, "MP3"},           {AV_CODEC_ID_MP2, "MP2"},
        {AV_CODEC_ID_AAC, "AAC"},           {AV_CODEC_ID_FLAC, "FLAC"},
        {AV_CODEC_ID_VORBIS, "Vorbis"},     {AV_CODEC_ID_OPUS, "Opus"},
        {AV_CODEC_ID_ALAC, "ALAC"},         {AV_CODEC_ID_AC3, "AC-3"},
        {AV_CODEC_ID_EAC3, "E-AC-3"},       {AV_CODEC_ID_WMAV2, "WMA"},
        {AV_CODEC_ID_H264, "H.264"},        {AV_CODEC_ID_HEVC, "HEVC"},
        {AV_CODEC_ID_VP8, "VP8"},           {AV_CODEC_ID_VP9, "VP9"},
        {AV_CODEC_ID_AV1, "AV1"},           {AV_CODEC_ID_MPEG4, "MPEG-4"},
        {AV_CODEC_ID_MPEG2VIDEO, "MPEG-2"}, {AV_CODEC_ID_MPEG1VIDEO, "MPEG-1"},
        {AV_CODEC_ID_H263, "H.263"},        {AV_CODEC_ID_FLV1, "Sorenson"},
        {AV_CODEC_ID_THEORA, "Theora"},
    }};
    // The table is searched first, so a codec named here wins over the PCM range and FFmpeg's
    // descriptor.
    for (const auto& [id, name] : kNames) {
        if (id == codec) return name;
    }
    // IDs from the first audio ID up to, but not including, ADPCM_IMA_QT are the raw PCM variants;
    // all of them show as "PCM".
    if (codec >= AV_CODEC_ID_FIRST_AUDIO && codec < AV_CODEC_ID_ADPCM_IMA_QT) return "PCM";
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    // An ID with no descriptor gives "", which the summary then leaves out.
    return descriptor ? Upper(descriptor->name) : "";
}

std::string ContainerName(const AVFormatContext& format, bool hasVideo) {
    if (!format.iformat) return "";
    const std::string_view name = FirstName(format.iformat->name);
    // The mov demuxer reads MP4 and M4A alike, so video alone decides which name is used.
    if (name == "mov") return hasVideo ? "MP4" : "M4A";
    if (name == "matroska") return OnlyWebmCodecs(format) ? "WEBM" : "MKV";
    if (name == "mpegts") return "TS";
    if (name == "mpeg") return "MPG";
    if (name == "asf") return hasVideo ? "WMV" : "WMA";
    if (name == "w64") return "WAV";
    // Any other demuxer keeps its own first name in upper case: "flac" gives "FLAC", "ogg" gives
    // "OGG".
    return Upper(name);
}

}  // namespace tunelark
