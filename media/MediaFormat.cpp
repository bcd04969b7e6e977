/*
 * Turns a MediaFormat into the one line people see. FormatSummary gathers only the parts that are
 * known: container, video codec with its size and the audio codec for a video, or codec, bitrate
 * and sample rate for a song. It then adds the duration from FormatDuration and joins the parts
 * with a separator. Empty strings and zero numbers are left out, so a format with nothing set
 * gives an empty line.
 */
#include "media/MediaFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace tunelark {
namespace {

// "44.1 kHz", "48 kHz".
std::string Kilohertz(int32_t hertz) {
    char text[32];
    // Whole kilohertz print with no decimal and others with one: 48000 gives "48 kHz", 44100 gives
    // "44.1 kHz".
    if (hertz % 1000 == 0) {
        std::snprintf(text, sizeof text, "%d kHz", hertz / 1000);
    } else {
        std::snprintf(text, sizeof text, "%.1f kHz", hertz / 1000.0);
    }
    return text;
}

}  // namespace

std::string FormatDuration(double seconds) {
    // A negative duration counts as zero, and rounding goes to the nearest second: 242.6 becomes
    // 243, shown as "4:03".
    const auto whole = static_cast<int64_t>(std::llround(std::max(0.0, seconds)));
    char text[32];
    // From an hour up, the hours take their own field and the minutes wrap at 60: 3723 gives
    // "1:02:03".
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                      static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                      static_cast<long long>(whole % 60));
    }
    return text;
}

std::string FormatSummary(const MediaFormat& format) {
    std::vector<std::string> parts;
    if (!format.container.empty()) parts.push_back(format.container);
    // A video shows no bitrate or sample rate; its size is added only when both width and height
    // are known.
    if (!format.videoCodec.empty()) {
        std::string video = format.videoCodec;
        if (format.width > 0 && format.height > 0) {
            video.append(" ").append(std::to_string(format.width)).append("\xC3\x97");
            video.append(std::to_string(format.height));
        }
        parts.push_back(video);
        if (!format.audioCodec.empty()) parts.push_back(format.audioCodec);
    } else {
        // A song: its codec shows in the container unless they differ (AAC in M4A).
        if (!format.audioCodec.empty() && format.audioCodec != format.container) {
            parts.push_back(format.audioCodec);
        }
        if (format.bitRate > 0) {
            // Bits per second become kbps rounded to the nearest: (319500 + 500) / 1000 = 320.
            parts.push_back(std::to_string((format.bitRate + 500) / 1000) + " kbps");
        }
        if (format.sampleRate > 0) parts.push_back(Kilohertz(format.sampleRate));
    }
    if (format.seconds > 0) parts.push_back(FormatDuration(format.seconds));
    static constexpr std::string_view kBetween = " \xC2\xB7 ";
    std::string line;
    for (const std::string& part : parts) {
        // The separator goes only between parts, never before the first.
        if (!line.empty()) line.append(kBetween);
        line.append(part);
    }
    return line;
}

}  // namespace tunelark
