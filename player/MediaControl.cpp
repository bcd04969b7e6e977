/*
 * Runs the control's lifecycle and members over one mpv handle. The constructor starts mpv,
 * installs a wakeup callback that queues Drain on the GUI thread, and then observes the properties
 * Drain turns into state. Writes to URL and the transport calls send commands and properties to
 * mpv, set the phase and call Publish, while kept members go through Keep. Shutdown drops the
 * handle, after which the guarded members read empty. Release is the owner's deleter and defers
 * freeing while Drain is handing out events.
 */
#include "player/MediaControl.h"

#include <mpv/client.h>

#include <QMetaObject>
#include <cstring>
#include <string>

#include "net/ProxySetup.h"
#include "player/PlayerOptions.h"
#include "text/CodePage.h"

namespace tunelark {

MediaControl::MediaControl(uint64_t videoWindow)
    : mpv_(MpvHandle::Create(PlayerOptions(videoWindow))) {
    // When mpv did not start, no callback is installed and nothing is observed: IsAlive reads
    // false, and the host keeps its window without a control.
    if (!mpv_) return;
    mpv_set_wakeup_callback(
        mpv_.get(),
        [](void* self) {
            // Called on one of mpv's threads: only ask the GUI thread to drain the queue.
            auto* control = static_cast<MediaControl*>(self);
            // The exchange collapses wakeups into one queued Drain until Drain clears the flag:
            // three wakeups before the GUI thread runs give a single Drain.
            if (control->drainQueued_.exchange(true)) return;
            QMetaObject::invokeMethod(control, &MediaControl::Drain, Qt::QueuedConnection);
        },
        this);
    // After the callback: the first values of the observed properties wake the drain up, and
    // whatever mpv queued while starting goes with them.
    ObserveProperties();
}

MediaControl::~MediaControl() {
    Shutdown();
}

void MediaControl::Shutdown() {
    // The sink is cleared first, so no event reaches the host while mpv is torn down.
    sink_ = {};
    mpv_.Reset();
    state_ = MediaState{};
    observedPosition_.reset();
    observedDuration_.reset();
    bufferingCount_ = 0;
}

// Each format must match the cast HandleProperty applies: flags are read as int, INT64 as int64_t,
// and DOUBLE as double.
void MediaControl::ObserveProperties() {
    mpv_.Observe("pause", MPV_FORMAT_FLAG);
    mpv_.Observe("paused-for-cache", MPV_FORMAT_FLAG);
    mpv_.Observe("cache-buffering-state", MPV_FORMAT_INT64);
    mpv_.Observe("speed", MPV_FORMAT_DOUBLE);
    mpv_.Observe("fullscreen", MPV_FORMAT_FLAG);
    mpv_.Observe("time-pos", MPV_FORMAT_DOUBLE);
    mpv_.Observe("aid", MPV_FORMAT_INT64);
    mpv_.Observe("volume", MPV_FORMAT_DOUBLE);
    mpv_.Observe("duration", MPV_FORMAT_DOUBLE);
}

void MediaControl::Fire(int32_t dispId, const EventArgs& args) const {
    // Both checks are needed: after Shutdown nothing fires, even if a sink was set again.
    if (sink_ && mpv_) sink_(dispId, args);
}

Text MediaControl::URL(std::optional<Text> value) {
    if (!mpv_) return {};
    if (value) {
        url_ = std::move(*value);
        // Any write, an empty one included, drops the attributes written to the previous media.
        kept_.itemInfo.clear();
        if (url_.empty()) {
            StopPlayback();
        } else {
            // With autoStart false, the address loads paused.
            Load(!kept_.autoStart);
        }
    }
    return url_;
}

void MediaControl::Load(bool paused) {
    // These are set before loadfile so that they apply to the new file. Resetting the speed undoes
    // PlayFast's 5, and the proxy is read on each load, so SetStreamProxy only affects later
    // loads.
    mpv_.SetFlag("pause", paused);
    mpv_.SetDouble("speed", 1);
    mpv_.SetString("http-proxy", PlayerProxyAddress(proxy_));
    // When the command fails, the phase and the pending count stay unchanged.
    if (!mpv_.Command({"loadfile", GbkToUtf8(url_), "replace"})) return;
    // The old file's end arrives before the new one starts: it is not the new one's end.
    ++pendingLoads_;
    // Opening is published at once, not only when mpv starts the file.
    state_.phase = MediaPhase::Opening;
    Publish();
}

void MediaControl::StartOrResume() {
    if (!mpv_) return;
    // Empty is not among these phases: Empty means nothing was loaded yet. Without an address, the
    // control only unpauses.
    const bool unloaded = state_.phase == MediaPhase::Stopped ||
                          state_.phase == MediaPhase::Ended || state_.phase == MediaPhase::Failed;
    if (unloaded && !url_.empty()) {
        Load(false);
        return;
    }
    // Resuming always returns to normal speed, which ends a fast forward.
    mpv_.SetDouble("speed", 1);
    mpv_.SetFlag("pause", false);
}

void MediaControl::PausePlayback() {
    // state_.paused follows only when mpv reports the pause property back.
    mpv_.SetFlag("pause", true);
}

void MediaControl::StopPlayback() {
    // With nothing loaded yet, there is no stop command and no event.
    if (!mpv_ || state_.phase == MediaPhase::Empty) return;
    mpv_.Command({"stop"});
    // With no loads pending, the stop's end-of-file is taken as a stop rather than as the end of a
    // replaced file.
    pendingLoads_ = 0;
    state_.phase = MediaPhase::Stopped;
    Publish();
}

void MediaControl::PlayFast() {
    // Fast forward is only possible once a file is loaded.
    if (!mpv_ || state_.phase != MediaPhase::Loaded) return;
    mpv_.SetFlag("pause", false);
    // A speed above 1 makes HandleProperty set scanning.
    mpv_.SetDouble("speed", 5);
}

int32_t MediaControl::playState() const {
    return mpv_ ? PlayStateOf(state_) : 0;
}

int32_t MediaControl::openState() const {
    return mpv_ ? OpenStateOf(state_) : 0;
}

Text MediaControl::status() const {
    return mpv_ ? StatusOf(state_) : Text{};
}

Text MediaControl::versionInfo() const {
    return mpv_.GetString("mpv-version").value_or("");
}

bool MediaControl::isOnline(std::optional<bool>) const {
    return false;
}

bool MediaControl::fullScreen(std::optional<bool> value) {
    if (value) mpv_.SetFlag("fullscreen", *value);
    // The value is read back from mpv. The window only changes once mpv reports the property,
    // which makes HandleProperty emit fullScreenChanged.
    return mpv_.GetFlag("fullscreen").value_or(false);
}

bool MediaControl::enableContextMenu(std::optional<bool> value) {
    return Keep(&KeptValues::enableContextMenu, value);
}

Text MediaControl::uiMode(std::optional<Text> value) {
    // This is taken before the value is moved into Keep.
    const bool written = value.has_value();
    const Text mode = Keep(&KeptValues::uiMode, std::move(value));
    if (written) ShowController();
    return mode;
}

void MediaControl::ShowController() {
    if (!mpv_) return;
    // Sound alone gives the controller nothing to hide behind: it stays on screen.
    const bool hidden = kept_.uiMode == "none" || kept_.uiMode == "invisible";
    const bool soundOnly =
        state_.phase == MediaPhase::Loaded && mpv_.GetString("vid").value_or("no") == "no";
    const char* visibility = hidden ? "never" : soundOnly ? "always" : "auto";
    mpv_.Command({"script-message", "osc-visibility", visibility, "no-osd"});
}

bool MediaControl::stretchToFit(std::optional<bool> value) {
    // true scales the video to the window ("no"); false uses "downscale-big", which only shrinks
    // videos that are too big.
    if (value) mpv_.SetString("video-unscaled", *value ? "no" : "downscale-big");
    const auto unscaled = mpv_.GetString("video-unscaled");
    // Only exactly "no" reads true, so an unreadable property reads false.
    return unscaled && *unscaled == "no";
}

bool MediaControl::windowlessVideo(std::optional<bool> value) {
    return Keep(&KeptValues::windowlessVideo, value);
}

bool MediaControl::isRemote() const {
    return false;
}

void MediaControl::Release(MediaControl* control) {
    // Outside Drain, the control is deleted at once; the destructor's Shutdown ends mpv.
    if (!control->draining_) {
        delete control;
        return;
    }
    // Released by a callback while its own events are handed out: end mpv now, free later.
    control->Shutdown();
    // Drain's loop sees no mpv, stops, and then deletes the object later.
    control->released_ = true;
}

}  // namespace tunelark
