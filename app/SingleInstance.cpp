#include "app/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace tunelark {
namespace {

constexpr const char* kInstanceName = "org.tunelark.Tunelark";
// Far more than a running window needs to answer; a second start never waits longer.
constexpr int kInstanceAnswerMs = 700;

// Asks the instance that owns the name to show its window. Nothing when nobody owns it (it
// has just ended); otherwise whether it answered.
std::optional<bool> AskToActivate(QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(kInstanceName, kApplicationPath,
                                                       "org.freedesktop.Application", "Activate");
    call << QVariantMap{};
    const QDBusMessage reply = bus.call(call, QDBus::Block, kInstanceAnswerMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return std::nullopt;
    }
    // Any other answer (the window not made yet, say) still comes from a live instance.
    return error != QLatin1String("org.freedesktop.DBus.Error.NoReply") &&
           error != QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

}  // namespace

std::optional<QDBusConnection> SessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return std::nullopt;
    return bus;
}

InstanceClaim ClaimInstance(QDBusConnection& bus) {
    // Twice at most: the owner may end between our claim and our request.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim =
            bus.interface()->registerService(kInstanceName,
                                             QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        // A bus that refuses the request altogether: run as if there were none.
        if (!claim.isValid()) return InstanceClaim::First;
        if (claim.value() == QDBusConnectionInterface::ServiceRegistered) {
            return InstanceClaim::First;
        }
        if (const auto answered = AskToActivate(bus)) {
            return *answered ? InstanceClaim::Handed : InstanceClaim::Silent;
        }
    }
    return InstanceClaim::Silent;
}

void ReleaseInstance(QDBusConnection& bus) {
    if (bus.interface() != nullptr) (void)bus.interface()->unregisterService(kInstanceName);
}

ApplicationAdaptor::ApplicationAdaptor(QObject* exported, std::function<void()> activate)
    : QDBusAbstractAdaptor(exported), activate_(std::move(activate)) {}

void ApplicationAdaptor::Activate(const QVariantMap&) {
    activate_();
}

void ApplicationAdaptor::Open(const QStringList&, const QVariantMap&) {
    activate_();
}

void ApplicationAdaptor::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {
    activate_();
}

}  // namespace tunelark
