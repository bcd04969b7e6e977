/*
 * Shows the embedded players as one MPRIS player on the session bus. The constructor attaches both
 * adaptors and starts following the player WindowServices reports as playing, falling back to the
 * default player. It then registers the object and the bus name. Every read is computed from the
 * current control. PublishChanges compares against the last map sent and signals only the
 * differing properties. Seek and SetPosition convert MPRIS microseconds to the player's seconds.
 */
#include "app/MprisService.h"

#include <QDBusMessage>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/BringToFront.h"
#include "app/MprisAdaptors.h"
#include "player/MediaControl.h"
#include "player/PlayerControl.h"
#include "player/QtText.h"

namespace tunelark {
namespace {

constexpr const char* kServiceName = "org.mpris.MediaPlayer2.tunelark";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// Factor between MPRIS microseconds and the player's seconds: 2.5 s is 2500000.
constexpr double kMicroseconds = 1e6;

}  // namespace

MprisService::MprisService(QDBusConnection bus, WindowServices& services,
                           PlayerControl& defaultPlayer, QWidget& window)
    : bus_(std::move(bus)), services_(services), defaultPlayer_(defaultPlayer), window_(window) {
    // Both adaptors exist before registerObject, so the default export includes them.
    new MprisRootAdaptor(this);    // owned by this object, exported with it
    new MprisPlayerAdaptor(this);  // likewise
    connect(&services_, &WindowServices::playingChanged, this, &MprisService::Follow);
    // Runs while registered_ is still false: published_ gets its first values and nothing is sent.
    Follow();
    // The bus name is requested only when the object registered; if either step fails, registered_
    // stays false.
    registered_ = bus_.registerObject(kPath, this) && bus_.registerService(kServiceName);
}

MprisService::~MprisService() {
    // After a failed registration there is nothing to undo.
    if (!registered_) return;
    (void)bus_.unregisterService(kServiceName);
    bus_.unregisterObject(kPath);
}

MediaControl& MprisService::Current() const {
    PlayerControl* playing = services_.Playing().player;
    return (playing ? *playing : defaultPlayer_).Control();
}

void MprisService::Follow() {
    MediaControl* control = &Current();
    // Signals are rewired only when the player changes, and the old control is disconnected first.
    // followed_ is a QPointer, so a deleted control reads as null and is skipped.
    if (control != followed_) {
        if (followed_) disconnect(followed_, nullptr, this, nullptr);
        followed_ = control;
        connect(control, &MediaControl::changed, this, &MprisService::PublishChanges);
        connect(control, &MediaControl::seeked, this, [this] { emit seeked(Position()); });
    }
    // Runs on every playingChanged, so a switch of player publishes the new player's state.
    PublishChanges();
}

QString MprisService::PlaybackStatus() const {
    // Buffering and transitioning count as Playing; any state not listed reads as Stopped.
    switch (Current().playState()) {
        case kPlayPlaying:
        case kPlayScanForward:
        case kPlayBuffering:
        case kPlayTransitioning:
            return QStringLiteral("Playing");
        case kPlayPaused:
            return QStringLiteral("Paused");
        default:
            return QStringLiteral("Stopped");
    }
}

QDBusObjectPath MprisService::TrackId() const {
    const uint64_t serial = services_.Playing().serial;
    // Serial 0 means no track; MPRIS reserves the NoTrack path for that.
    if (serial == 0) return QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    // Serial 7 gives /org/tunelark/Tunelark/track/7.
    return QDBusObjectPath(QStringLiteral("/org/tunelark/Tunelark/track/%1").arg(serial));
}

qlonglong MprisService::Length() const {
    const MediaControl& control = Current();
    // 0 stands for an unknown length, and Seek and SetPosition then do nothing.
    if (control.State().phase != MediaPhase::Loaded) return 0;
    const double seconds = control.ObservedDuration();
    // 183.4 s gives 183400000; NaN, infinite or non-positive durations give 0.
    return std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * kMicroseconds) : 0;
}

QVariantMap MprisService::Metadata() const {
    QVariantMap metadata{{"mpris:trackid", QVariant::fromValue(TrackId())}};
    // Without a track, only the track id is sent.
    if (services_.Playing().serial == 0) return metadata;
    MediaControl& control = Current();
    const MediaTags& tags = services_.Playing().tags;
    // Without a title tag, the media's name is used.
    const Text title = tags.title.empty() ? control.CurrentMedia().name() : tags.title;
    if (!title.empty()) metadata.insert("xesam:title", ToQString(title));
    if (!tags.artist.empty()) metadata.insert("xesam:artist", QStringList{ToQString(tags.artist)});
    if (const qlonglong length = Length(); length > 0) metadata.insert("mpris:length", length);
    if (const Text url = control.URL(); !url.empty()) metadata.insert("xesam:url", ToQString(url));
    return metadata;
}

double MprisService::Volume() const {
    // The player's 0–100 volume is mapped to MPRIS's 0–1, so 75 gives 0.75.
    return Current().settings().volume() / 100.0;
}

qlonglong MprisService::Position() const {
    // Rounded, not clamped to Length().
    return std::llround(Current().ObservedPosition() * kMicroseconds);
}

void MprisService::PublishChanges() {
    const QVariantMap now{
        {"PlaybackStatus", PlaybackStatus()}, {"Metadata", Metadata()}, {"Volume", Volume()}};
    QVariantMap changed;
    // A key missing from published_ yields an invalid QVariant, so every key counts as changed the
    // first time.
    for (auto item = now.begin(); item != now.end(); ++item) {
        if (published_.value(item.key()) != item.value()) changed.insert(item.key(), item.value());
    }
    published_ = now;
    // published_ is refreshed even when nothing is sent, so a later registration-free call diffs
    // against current values.
    if (changed.isEmpty() || !registered_) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    // The invalidated list is empty: every changed value travels in the map itself.
    signal << QString(kPlayerInterface) << changed << QStringList();
    (void)bus_.send(signal);
}

void MprisService::SetVolume(double volume) {
    // std::clamp lets NaN through unchanged, so NaN is rejected here first.
    if (std::isnan(volume)) return;
    const double clamped = std::clamp(volume, 0.0, 1.0);
    (void)Current().settings().volume(static_cast<int32_t>(std::lround(clamped * 100)));
    // Publishes the new volume now; the diff keeps any later changed signal from sending it again.
    PublishChanges();
}

void MprisService::Play() {
    Current().Controls().play();
}

void MprisService::Pause() {
    Current().Controls().pause();
}

void MprisService::PlayPause() {
    // Decides from the reported status, so a buffering player is paused.
    if (PlaybackStatus() == QLatin1String("Playing")) {
        Pause();
    } else {
        Play();
    }
}

void MprisService::Stop() {
    Current().Controls().stop();
}

void MprisService::JumpTo(double seconds) {
    (void)Current().Controls().currentPosition(seconds);
}

// Back past the start goes to the start; on past the end would be the next track, and there
// is none: nothing happens.
void MprisService::Seek(qlonglong offset) {
    const qlonglong length = Length();
    if (length <= 0) return;
    const double target = static_cast<double>(Position()) + static_cast<double>(offset);
    // With a 180 s track at 170 s, +15 s targets 185 s and is ignored; −200 s is clamped to 0.
    if (target > static_cast<double>(length)) return;
    JumpTo(std::max(target, 0.0) / kMicroseconds);
}

// A stale track or a place outside the track is ignored.
void MprisService::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    // A position equal to Length() is still accepted.
    if (track != TrackId() || position < 0 || position > Length()) return;
    JumpTo(static_cast<double>(position) / kMicroseconds);
}

void MprisService::Raise() {
    BringToFront(window_);
}

}  // namespace tunelark
