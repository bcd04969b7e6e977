/*
 * Reads and writes the settings through the media control: volume, mute and play count are mpv
 * properties, balance and autoStart are held by the control's Keep, and each reads back after any
 * write.
 */
#include "player/PlayerSettings.h"

#include <algorithm>

#include "player/MediaControl.h"
#include "player/PlayerNumbers.h"

namespace tunelark {

int32_t PlayerSettings::volume(std::optional<int32_t> value) {
    // The value is clamped before it is written and then read back from mpv, so writing 150
    // returns 100; if mpv gives no value, the result is 0.
    if (value) control_.Mpv().SetDouble("volume", std::clamp(*value, 0, 100));
    return Truncate(control_.Mpv().GetDouble("volume"));
}

int32_t PlayerSettings::balance(std::optional<int32_t> value) {
    if (value) value = std::clamp(*value, -100, 100);
    return control_.Keep(&KeptValues::balance, value);
}

int32_t PlayerSettings::playCount(std::optional<int32_t> value) {
    // Counts below 1 leave loop-file as it is; writing 3 sets loop-file to 2, which reads back as
    // 2 + 1 = 3.
    if (value && *value >= 1) control_.Mpv().SetInt("loop-file", *value - 1);
    const auto loops = control_.Mpv().GetInt("loop-file");
    return loops ? Truncate(static_cast<double>(*loops) + 1) : 0;
}

bool PlayerSettings::mute(std::optional<bool> value) {
    if (value) control_.Mpv().SetFlag("mute", *value);
    return control_.Mpv().GetFlag("mute").value_or(false);
}

bool PlayerSettings::autoStart(std::optional<bool> value) {
    return control_.Keep(&KeptValues::autoStart, value);
}

}  // namespace tunelark
