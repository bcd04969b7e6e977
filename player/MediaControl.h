#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/ProxySettings.h"
#include "player/MediaEvents.h"
#include "player/MediaState.h"
#include "player/MpvHandle.h"
#include "player/PlayerMedia.h"
#include "player/PlayerNetwork.h"
#include "player/PlayerSettings.h"
#include "player/PlayerTransport.h"
#include "text/Text.h"

struct mpv_event;
struct mpv_event_property;
struct mpv_event_end_file;

namespace tunelark {

// Members that mpv has no equivalent for: kept as written and read back.
struct KeptValues {
    bool enableContextMenu = true;
    Text uiMode = "full";
    bool windowlessVideo = false;
    bool autoStart = true;
    int32_t balance = 0;
    int32_t maxBandwidth = 0;
    std::map<Text, Text> itemInfo;  // attributes written to the current media, by lower-case name
};

// The media player control: one mpv instance, either rendering into a native window (with its
// on-screen controller) or headless. Lives on the GUI thread; its events are delivered there.
// Without mpv (made without one, mpv refused to start, or mpv quit) every member reads
// 0/false/empty and writes do nothing: this is the one place that rule lives. mpv ends when
// its owner releases the control (or when mpv quits by itself), never earlier. The control's
// members and sub-objects keep the control's own names (URL, playState, fullScreen, Controls,
// settings); everything else is named as the rest of the tree names things, and never echoes
// a member's name in another case.
//
// URL: writing it loads and plays the address (an empty one stops); it reads the address last
// written. Read from mpv: playState, openState, status (from its events), versionInfo,
// fullScreen (the hosting window carries it out; double-click and Esc work too),
// stretchToFit, and the members of Controls(), CurrentMedia(), settings() and Network() as
// their headers say. Kept as written and read back: enableContextMenu, uiMode ("none" and
// "invisible" also hide the on-screen controller), windowlessVideo, settings().balance and
// autoStart, Network().maxBandwidth. Reading false: isOnline (read-only: the player knows
// nothing of the network), isRemote.
class MediaControl final : public QObject {
    Q_OBJECT

public:
    // A control without mpv: for whoever needs one to read from when there is none.
    MediaControl() = default;
    // videoWindow: the native window to render into, or 0 to run without video or audio output.
    explicit MediaControl(uint64_t videoWindow);
    // Ends mpv, if it still runs.
    ~MediaControl() override;
    // The owner's deleter, and the way mpv is ended: at once, even from inside one of the
    // control's own events (the object itself then goes once they are handed out).
    static void Release(MediaControl* control);
    MediaControl(const MediaControl&) = delete;
    MediaControl& operator=(const MediaControl&) = delete;

    [[nodiscard]] bool IsAlive() const { return static_cast<bool>(mpv_); }
    // Where the events go; an empty sink disconnects them.
    void SetEventSink(EventSink sink) { sink_ = std::move(sink); }
    // Raises an event of the control (the input events come from the window that hosts it).
    void Fire(int32_t dispId, const EventArgs& args) const;

    // How the streams of the addresses loaded from now on travel (mpv takes http:// proxies
    // only, PlayerProxyAddress); direct until set.
    void SetStreamProxy(ProxySettings proxy) {
        if (mpv_) proxy_ = std::move(proxy);
    }

    // Members of the control; a read-write member writes the given value first, then reads.
    Text URL(std::optional<Text> value = {});
    [[nodiscard]] int32_t playState() const;
    [[nodiscard]] int32_t openState() const;
    [[nodiscard]] Text status() const;
    [[nodiscard]] Text versionInfo() const;
    bool isOnline(std::optional<bool> value = {}) const;  // reads false; read-only
    bool fullScreen(std::optional<bool> value = {});
    bool enableContextMenu(std::optional<bool> value = {});  // kept
    [[nodiscard]] Text uiMode(
        std::optional<Text> value = {});  // kept; "none"/"invisible" hide the controller
    bool stretchToFit(std::optional<bool> value = {});     // mpv's video-unscaled
    bool windowlessVideo(std::optional<bool> value = {});  // kept
    [[nodiscard]] bool isRemote() const;                   // reads false

    // The sub-objects, fetched for one call each.
    [[nodiscard]] PlayerTransport Controls() { return PlayerTransport(*this); }
    [[nodiscard]] PlayerMedia CurrentMedia() { return PlayerMedia(*this); }
    [[nodiscard]] PlayerSettings settings() { return PlayerSettings(*this); }
    [[nodiscard]] PlayerNetwork Network() { return PlayerNetwork(*this); }

    // A member kept as written: stores the value given, reads what is stored.
    template <class T>
    T Keep(T KeptValues::*member, std::optional<T> value) {
        if (!mpv_) return T{};
        if (value) kept_.*member = std::move(*value);
        return kept_.*member;
    }

    // For the sub-objects.
    [[nodiscard]] MpvHandle& Mpv() { return mpv_; }
    [[nodiscard]] KeptValues& Kept() { return kept_; }
    [[nodiscard]] const MediaState& State() const { return state_; }
    [[nodiscard]] int32_t BufferingCount() const { return bufferingCount_; }
    // The position and the duration (seconds) as mpv last reported them, without asking it (a
    // read waits for mpv's core); 0 when it has none.
    [[nodiscard]] double ObservedPosition() const { return observedPosition_.value_or(0); }
    [[nodiscard]] double ObservedDuration() const { return observedDuration_.value_or(0); }
    // The transport, for Controls(): the one way each of play, pause, stop and fast forward
    // reaches mpv. Playing loads the address again once it ended, stopped or failed.
    void StartOrResume();
    void PausePlayback();
    void StopPlayback();
    void PlayFast();

signals:
    // The user or a write asked for (or left) full screen; the hosting window carries it out.
    void fullScreenChanged(bool fullScreen);
    // Something a remote controller shows may have changed: the state, the media, its
    // duration or the volume. Playback moving on by itself is no change.
    void changed();
    // A jump (a seek, or a write of the position) has landed.
    void seeked();

private:
    // Stops playback and destroys the mpv instance; what was observed goes with it.
    void Shutdown();
    void Load(bool paused);
    // Applies uiMode and the kind of media to mpv's on-screen controller.
    void ShowController();
    void ObserveProperties();
    void Drain();
    void HandleEvent(const mpv_event& event);
    void HandleProperty(const mpv_event_property& property);
    void HandleEndFile(const mpv_event_end_file& endFile);
    void HandleSeekDone();
    void HandleAudioTrack();
    // Raises the state change events for whatever changed since the last call.
    void Publish();

    MpvHandle mpv_;
    EventSink sink_;
    KeptValues kept_;
    Text url_;
    ProxySettings proxy_;
    MediaState state_;
    int32_t publishedPlayState_ = kPlayUndefined;
    int32_t publishedOpenState_ = kOpenUndefined;
    Text publishedStatus_;
    int32_t bufferingCount_ = 0;
    int32_t pendingLoads_ = 0;
    double lastPosition_ = 0;
    std::optional<double> observedPosition_;
    std::optional<double> observedDuration_;
    std::optional<double> seekFrom_;
    std::optional<int64_t> audioTrack_;
    bool fullScreen_ = false;
    std::atomic<bool> drainQueued_ = false;
    bool draining_ = false;
    bool released_ = false;
};

}  // namespace tunelark
