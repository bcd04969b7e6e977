#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "app/WindowServices.h"

namespace tunelark {

class MediaControl;
class PlayerControl;

// The embedded players as the desktop's media controls see them (media keys, player widgets,
// playerctl): whichever player was given an address last is the one shown and steered. It
// publishes every change of what it shows at once, so that the widgets need not poll. GUI
// thread only; the bus's adaptors call it.
class MprisService final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kPath = "/org/mpris/MediaPlayer2";

    // Registers on the bus under org.mpris.MediaPlayer2.tunelark; without success it stays
    // quiet. The players and the window must outlive this object.
    MprisService(QDBusConnection bus, WindowServices& services, PlayerControl& defaultPlayer,
                 QWidget& window);
    ~MprisService() override;

    [[nodiscard]] const QDBusConnection& Bus() const { return bus_; }

    // What the Player interface reads.
    [[nodiscard]] QString PlaybackStatus() const;
    [[nodiscard]] QVariantMap Metadata() const;
    [[nodiscard]] double Volume() const;
    [[nodiscard]] qlonglong Position() const;

    // What it asks for, as the player's own controller would do it.
    void SetVolume(double volume);
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& track, qlonglong position);
    void Raise();

signals:
    // A jump has landed at this position (microseconds).
    void seeked(qlonglong position);

private:
    // The control of the player that plays now.
    [[nodiscard]] MediaControl& Current() const;
    [[nodiscard]] QDBusObjectPath TrackId() const;
    [[nodiscard]] qlonglong Length() const;
    // Follows the player that plays now.
    void Follow();
    // Sends PropertiesChanged for what differs from what was sent last.
    void PublishChanges();
    // Moves to `seconds` when it lies within the track.
    void JumpTo(double seconds);

    QDBusConnection bus_;
    WindowServices& services_;
    PlayerControl& defaultPlayer_;
    QWidget& window_;
    QPointer<MediaControl> followed_;
    QVariantMap published_;
    bool registered_ = false;
};

}  // namespace tunelark
