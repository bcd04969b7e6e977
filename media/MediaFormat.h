#pragma once

#include <cstdint>
#include <string>

namespace tunelark {

// What the check measured of a file, as people and the list see it.
struct MediaFormat {
    std::string container;   // "MP3", "MP4", "M4A", "FLAC", "OGG", ... ("" when unknown)
    std::string audioCodec;  // "MP3", "AAC", "FLAC", "Vorbis", "Opus", ...; "" for none
    std::string videoCodec;  // "H.264", "HEVC", "VP9", "AV1", ...; "" for none
    int64_t bitRate = 0;     // bits per second: the audio stream's for a song, the file's for an MV
    int32_t sampleRate = 0;  // Hz
    int32_t channels = 0;
    double seconds = 0;  // the duration decoded (for video, the container's)
    int32_t width = 0;
    int32_t height = 0;
};

// The format in one line: "MP3 · 320 kbps · 44.1 kHz · 4:03",
// "MP4 · H.264 1920×1080 · AAC · 3:58". UTF-8.
[[nodiscard]] std::string FormatSummary(const MediaFormat& format);

// A duration as the summary shows it: "4:03", "1:02:03" past an hour (whole seconds, rounded).
[[nodiscard]] std::string FormatDuration(double seconds);

}  // namespace tunelark
