/*
 * Declares the adaptors that export the root and Player MPRIS interfaces. Fixed properties share
 * small static readers: CanQuit and HasTrackList both read No, and Rate and its limits all read
 * One. The remaining properties and slots go to the MprisService the adaptor belongs to. The
 * service must outlive the adaptors, which holds because each adaptor is the service's child.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace tunelark {

// Only references are held, so a declaration is enough here.
class MprisService;

// org.mpris.MediaPlayer2: who we are, and Raise.
class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ No)
    Q_PROPERTY(bool CanRaise READ Yes)
    Q_PROPERTY(bool HasTrackList READ No)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ None)
    Q_PROPERTY(QStringList SupportedMimeTypes READ None)

public:
    // `service` becomes the parent and is dereferenced at once, so it must not be null.
    explicit MprisRootAdaptor(MprisService* service);

    [[nodiscard]] static bool Yes() { return true; }
    [[nodiscard]] static bool No() { return false; }
    [[nodiscard]] static QString Identity() { return QStringLiteral("Tunelark"); }
    [[nodiscard]] static QString DesktopEntry() { return QStringLiteral("org.tunelark.Tunelark"); }
    // No URI schemes or MIME types are advertised, in line with OpenUri refusing every address.
    [[nodiscard]] static QStringList None() { return {}; }

public slots:
    void Raise();
    // CanQuit is false: the window is closed by its user only.
    void Quit() {}

private:
    // Valid for the adaptor's whole life, since a Qt child is deleted with its parent.
    MprisService& service_;
};

// org.mpris.MediaPlayer2.Player: the playing player's state and transport.
class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ One WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ One)
    Q_PROPERTY(double MaximumRate READ One)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ No)
    Q_PROPERTY(bool CanGoPrevious READ No)
    Q_PROPERTY(bool CanPlay READ Yes)
    Q_PROPERTY(bool CanPause READ Yes)
    Q_PROPERTY(bool CanSeek READ Yes)
    Q_PROPERTY(bool CanControl READ Yes)

public:
    // Connects the service's seeked signal to Seeked.
    explicit MprisPlayerAdaptor(MprisService* service);

    // Asked of the service on every read, so the result always reflects the current player.
    [[nodiscard]] QString PlaybackStatus() const;
    [[nodiscard]] QVariantMap Metadata() const;
    [[nodiscard]] double Volume() const;
    // The WRITE side of Volume; the value goes unchecked to the service, which clamps it.
    void SetVolume(double volume);
    [[nodiscard]] qlonglong Position() const;
    // With MinimumRate and MaximumRate both 1, clients see a fixed rate.
    [[nodiscard]] static double One() { return 1.0; }
    // The only rate is 1.
    void SetRate(double) {}
    [[nodiscard]] static bool Yes() { return true; }
    [[nodiscard]] static bool No() { return false; }

public slots:
    // There is one track: next and previous find nothing.
    void Next() {}
    void Previous() {}
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    // Positions and offsets are microseconds, as MPRIS uses them.
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    // Only rows of the window play: an address from outside is refused with an error.
    void OpenUri(const QString& Uri, const QDBusMessage& message);

signals:
    // Emitted after the service reports a jump, with the new position in microseconds.
    void Seeked(qlonglong Position);

private:
    MprisService& service_;
};

}  // namespace tunelark
