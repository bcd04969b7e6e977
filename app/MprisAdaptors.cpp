/*
 * Bodies of the two MPRIS adaptors. Each is a child of the MprisService it is built with, so
 * registering the service object exports their interfaces too. Every property read and method here
 * forwards to the service. The player adaptor also turns the service's seeked signal into the
 * D-Bus Seeked signal. OpenUri is the one exception: it answers with an error itself.
 */
#include "app/MprisAdaptors.h"

#include <QDBusConnection>

#include "app/MprisService.h"

namespace tunelark {

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(*service) {}

void MprisRootAdaptor::Raise() {
    service_.Raise();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(*service) {
    // Emitting the adaptor's own Seeked is what puts the signal on the bus.
    connect(service, &MprisService::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::PlaybackStatus() const {
    return service_.PlaybackStatus();
}

QVariantMap MprisPlayerAdaptor::Metadata() const {
    return service_.Metadata();
}

double MprisPlayerAdaptor::Volume() const {
    return service_.Volume();
}

void MprisPlayerAdaptor::SetVolume(double volume) {
    service_.SetVolume(volume);
}

qlonglong MprisPlayerAdaptor::Position() const {
    return service_.Position();
}

void MprisPlayerAdaptor::Pause() {
    service_.Pause();
}

void MprisPlayerAdaptor::PlayPause() {
    service_.PlayPause();
}

void MprisPlayerAdaptor::Stop() {
    service_.Stop();
}

void MprisPlayerAdaptor::Play() {
    service_.Play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    service_.Seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    service_.SetPosition(TrackId, Position);
}

void MprisPlayerAdaptor::OpenUri(const QString&, const QDBusMessage& message) {
    // A delayed reply stops QtDBus from sending its own empty reply after the slot returns, so the
    // NotSupported error below is the caller's only answer.
    message.setDelayedReply(true);
    (void)service_.Bus().send(message.createErrorReply(
        QDBusError::NotSupported, QStringLiteral("Tunelark plays the rows of its window only")));
}

}  // namespace tunelark
