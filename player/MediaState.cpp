/*
 * Maps the control's media state onto the play and open state numbers it reports and onto a status
 * line. StatusOf is built on PlayStateOf, so a change to the play mapping also changes which text
 * is chosen.
 */
#include "player/MediaState.h"

#include <string>

#include "text/CodePage.h"

namespace tunelark {

// The flags only count in the Loaded phase, and a cache pause outranks a user pause: with both
// pausedForCache and paused set, the result is kPlayBuffering (6), not kPlayPaused (2).
int32_t PlayStateOf(const MediaState& state) {
    switch (state.phase) {
        case MediaPhase::Empty:
            return kPlayUndefined;
        case MediaPhase::Opening:
            return kPlayTransitioning;
        case MediaPhase::Ended:
        case MediaPhase::Stopped:
            return kPlayStopped;
        case MediaPhase::Failed:
            return kPlayReady;
        case MediaPhase::Loaded:
            break;
    }
    if (state.pausedForCache) return kPlayBuffering;
    if (state.paused) return kPlayPaused;
    return state.scanning ? kPlayScanForward : kPlayPlaying;
}

int32_t OpenStateOf(const MediaState& state) {
    switch (state.phase) {
        case MediaPhase::Opening:
            return kOpenMediaOpening;
        case MediaPhase::Loaded:
        case MediaPhase::Ended:
        case MediaPhase::Stopped:
            return kOpenMediaOpen;
        case MediaPhase::Empty:
        case MediaPhase::Failed:
            break;
    }
    return kOpenUndefined;
}

// Ended and Stopped both give kPlayStopped, so the phase is checked again to pick the text. Empty
// gives kPlayUndefined, falls to default and yields empty text.
Text StatusOf(const MediaState& state) {
    switch (PlayStateOf(state)) {
        case kPlayTransitioning:
            return Utf8ToGbk("正在打开媒体...");
        case kPlayStopped:
            return Utf8ToGbk(state.phase == MediaPhase::Ended ? "媒体已结束" : "已停止");
        case kPlayReady:
            return Utf8ToGbk("无法播放该媒体");
        case kPlayBuffering:
            return Utf8ToGbk("正在缓冲 (" + std::to_string(state.bufferingPercent) + "%)");
        case kPlayPaused:
            return Utf8ToGbk("已暂停");
        case kPlayPlaying:
            return Utf8ToGbk("正在播放");
        case kPlayScanForward:
            return Utf8ToGbk("快进");
        default:
            break;
    }
    return {};
}

}  // namespace tunelark
