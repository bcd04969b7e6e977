/*
 * Answers the Network reads from mpv properties through Number, which gives nullopt unless the
 * media is loaded. maxBandwidth lives in the control's kept values and bufferingCount is the
 * control's own count. bufferingTime reads and writes mpv's cache-pause-wait in any phase.
 */
#include "player/PlayerNetwork.h"

#include <algorithm>

#include "player/MediaControl.h"
#include "player/PlayerNumbers.h"

namespace tunelark {

std::optional<double> PlayerNetwork::Number(const char* name) const {
    if (control_.State().phase != MediaPhase::Loaded) return {};
    return control_.Mpv().GetDouble(name);
}

// A missing counter adds 0.
int32_t PlayerNetwork::framesSkipped() const {
    return Truncate(Number("frame-drop-count").value_or(0) +
                    Number("decoder-frame-drop-count").value_or(0));
}

int32_t PlayerNetwork::encodedFrameRate() const {
    return Truncate(Number("container-fps"));
}

// With 30 s cached of a 120 s duration the result is 25. It is clamped to 0..100, and a missing or
// non-positive duration gives 0.
int32_t PlayerNetwork::downloadProgress() const {
    if (control_.State().phase != MediaPhase::Loaded) return 0;
    // Local files have no demuxer cache: all of them is there.
    const auto cached = Number("demuxer-cache-time");
    const auto length = Number("duration");
    if (!cached || control_.Mpv().GetMapFlag("demuxer-cache-state", "eof-cached").value_or(false)) {
        return 100;
    }
    if (!length || *length <= 0) return 0;
    return Truncate(std::clamp(*cached / *length * 100, 0.0, 100.0));
}

// A negative value is stored as 0.
int32_t PlayerNetwork::maxBandwidth(std::optional<int32_t> value) {
    if (value) value = std::max(*value, 0);
    return control_.Keep(&KeptValues::maxBandwidth, value);
}

int32_t PlayerNetwork::bitRate() const {
    return Truncate(Number("video-bitrate").value_or(0) + Number("audio-bitrate").value_or(0));
}

// In hundredths: 29.97 fps gives 2997.
int32_t PlayerNetwork::frameRate() const {
    const auto fps = Number("estimated-vf-fps");
    return fps ? Truncate(*fps * 100) : 0;
}

// Milliseconds become mpv seconds, so 1500 writes 1.5. A negative value is ignored, and the result
// is what mpv reads back, or 0 if it cannot be read.
int32_t PlayerNetwork::bufferingTime(std::optional<int32_t> value) {
    if (value && *value >= 0) control_.Mpv().SetDouble("cache-pause-wait", *value / 1000.0);
    const auto seconds = control_.Mpv().GetDouble("cache-pause-wait");
    return seconds ? Truncate(*seconds * 1000) : 0;
}

int32_t PlayerNetwork::bufferingProgress() const {
    return Truncate(Number("cache-buffering-state"));
}

int32_t PlayerNetwork::bufferingCount() const {
    return control_.BufferingCount();
}

}  // namespace tunelark
