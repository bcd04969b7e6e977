// The control's side of mpv's event queue: turning mpv's events and property changes into the
// control's state and events.
#include <mpv/client.h>

#include <string>
#include <string_view>

#include "player/AudioLanguage.h"
#include "player/MediaControl.h"

namespace tunelark {

void MediaControl::Drain() {
    // The flag is cleared before the queue is read, so a wakeup that arrives during the loop
    // queues a new Drain instead of being lost.
    drainQueued_ = false;
    draining_ = true;
    // A callback may shut the control down (closing the player): re-check each turn.
    while (mpv_) {
        // A timeout of 0 never blocks: MPV_EVENT_NONE means the queue is empty.
        const mpv_event* event = mpv_wait_event(mpv_.get(), 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        HandleEvent(*event);
    }
    draining_ = false;
    // deleteLater is used because the queued call that runs Drain is still on the stack.
    if (released_) deleteLater();
}

void MediaControl::HandleEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_START_FILE:
            // Each start uses up one load counted by Load. The clamp keeps a start that Load did
            // not count from going below zero.
            pendingLoads_ = std::max(pendingLoads_ - 1, 0);
            seekFrom_.reset();
            // Both are cleared for the new file: the new file's first aid report is not a track
            // change, and no seek carries over.
            audioTrack_.reset();
            state_.phase = MediaPhase::Opening;
            Publish();
            break;
        case MPV_EVENT_FILE_LOADED:
            state_.phase = MediaPhase::Loaded;
            // The phase is set first, so the sound-only test in ShowController sees Loaded.
            ShowController();
            Publish();
            break;
        case MPV_EVENT_END_FILE:
            HandleEndFile(*static_cast<const mpv_event_end_file*>(event.data));
            break;
        case MPV_EVENT_SEEK:
            // Only the first seek records where it started: for a chain of seeks before playback
            // restarts, the origin stays that of the first.
            if (!seekFrom_) seekFrom_ = lastPosition_;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            // Playback also restarts after loading. With no recorded seek, HandleSeekDone does
            // nothing.
            HandleSeekDone();
            break;
        case MPV_EVENT_PROPERTY_CHANGE:
            HandleProperty(*static_cast<const mpv_event_property*>(event.data));
            break;
        case MPV_EVENT_SHUTDOWN:
            // mpv quit by itself, so the control becomes a control without mpv.
            Shutdown();
            break;
        default:
            break;
    }
}

void MediaControl::HandleEndFile(const mpv_event_end_file& endFile) {
    if (endFile.reason == MPV_END_FILE_REASON_EOF) {
        // Ended is fired here directly and recorded as published, so Publish fires a play state
        // change again only if PlayStateOf reports a different value.
        Fire(kPlayStateChange, {kPlayMediaEnded});
        state_.phase = MediaPhase::Ended;
        publishedPlayState_ = kPlayMediaEnded;
        Publish();
    } else if (endFile.reason == MPV_END_FILE_REASON_ERROR) {
        state_.phase = MediaPhase::Failed;
        // The state is published first, then the error events.
        Publish();
        Fire(kMediaError, {url_});
        Fire(kError, {});
    } else if (endFile.reason == MPV_END_FILE_REASON_STOP && pendingLoads_ == 0 &&
               state_.phase != MediaPhase::Empty) {
        // A stop-end that arrives while a load is pending belongs to the file being replaced and
        // is ignored; Empty stays Empty.
        state_.phase = MediaPhase::Stopped;
        Publish();
    }
}

void MediaControl::HandleSeekDone() {
    if (!seekFrom_) return;
    const double from = *seekFrom_;
    seekFrom_.reset();
    // time-pos is read again after the seek, and the last position is kept when it cannot be read.
    // A seek from 12.5 to 60 fires PositionChange(12.5, 60).
    lastPosition_ = mpv_.GetDouble("time-pos").value_or(lastPosition_);
    observedPosition_ = lastPosition_;
    Fire(kPositionChange, {from, lastPosition_});
    emit seeked();
}

void MediaControl::HandleAudioTrack() {
    // The audio language is only reported for loaded media.
    if (state_.phase != MediaPhase::Loaded) return;
    const auto language = mpv_.GetString("current-tracks/audio/lang");
    Fire(kAudioLanguageChange, {LanguageId(language.value_or(""))});
}

void MediaControl::HandleProperty(const mpv_event_property& property) {
    const std::string_view name = property.name;
    // A missing property (MPV_FORMAT_NONE) or null data reads as false, 0, or none.
    const bool has = property.format != MPV_FORMAT_NONE && property.data != nullptr;
    const auto flag = [&] { return has && *static_cast<const int*>(property.data) != 0; };
    if (name == "pause") {
        state_.paused = flag();
    } else if (name == "paused-for-cache") {
        const bool buffering = flag();
        // A repeated value is ignored, and only entering buffering is counted.
        if (buffering == state_.pausedForCache) return;
        state_.pausedForCache = buffering;
        if (buffering) ++bufferingCount_;
        Fire(kBuffering, {buffering});
    } else if (name == "cache-buffering-state") {
        state_.bufferingPercent =
            has ? static_cast<int32_t>(*static_cast<const int64_t*>(property.data)) : 0;
    } else if (name == "speed") {
        state_.scanning = has && *static_cast<const double*>(property.data) > 1.0;
    } else if (name == "time-pos") {
        observedPosition_ =
            has ? std::optional(*static_cast<const double*>(property.data)) : std::nullopt;
        if (has) lastPosition_ = *observedPosition_;
        // Position updates return without Publish: playback moving on by itself is not a change.
        return;
    } else if (name == "aid") {
        const auto track =
            has ? std::optional(*static_cast<const int64_t*>(property.data)) : std::nullopt;
        // Only a switch between two known tracks fires; the first track after a start only gets
        // recorded.
        if (track && audioTrack_ && track != audioTrack_) HandleAudioTrack();
        audioTrack_ = track;
        return;
    } else if (name == "duration") {
        observedDuration_ =
            has ? std::optional(*static_cast<const double*>(property.data)) : std::nullopt;
        emit changed();
        return;
    } else if (name == "volume") {
        emit changed();
        return;
    } else if (name == "fullscreen") {
        // Only an actual change of the value emits the signal.
        if (flag() == fullScreen_) return;
        fullScreen_ = flag();
        emit fullScreenChanged(fullScreen_);
        return;
    }
    // pause, paused-for-cache, cache-buffering-state and speed reach here, because they change
    // what the state derives.
    Publish();
}

void MediaControl::Publish() {
    // First: a callback below may close the player and with it this object.
    emit changed();
    const int32_t play = PlayStateOf(state_);
    const int32_t open = OpenStateOf(state_);
    const Text line = StatusOf(state_);
    // Each event fires only when its value differs from the value last published, in the order
    // open, play, status.
    if (open != publishedOpenState_) {
        publishedOpenState_ = open;
        Fire(kOpenStateChange, {open});
    }
    if (play != publishedPlayState_) {
        publishedPlayState_ = play;
        Fire(kPlayStateChange, {play});
    }
    if (line != publishedStatus_) {
        publishedStatus_ = line;
        Fire(kStatusChange, {});
    }
}

}  // namespace tunelark
