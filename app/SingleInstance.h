#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace tunelark {

// The session bus, when there is one; without it the desktop services are simply absent.
[[nodiscard]] std::optional<QDBusConnection> SessionBus();

// One window per user session. The first instance owns the bus name org.tunelark.Tunelark
// (not queued: a second start is told at once); the bus itself lets the name go when the
// process ends, however it ends, so no lock is left behind.
enum class InstanceClaim {
    First,   // this process owns the name: it runs the window
    Handed,  // another instance took the request and shows its window: this one ends
    Silent,  // another instance owns the name and does not answer
};
[[nodiscard]] InstanceClaim ClaimInstance(QDBusConnection& bus);
// Lets the name go once the window has closed, so that a start while this process finishes
// its work runs a window of its own rather than asking one that is gone.
void ReleaseInstance(QDBusConnection& bus);

// org.freedesktop.Application on /org/tunelark/Tunelark, as a desktop launches an application
// that already runs: every request comes down to showing the window.
class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    ApplicationAdaptor(QObject* exported, std::function<void()> activate);

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameter,
                        const QVariantMap& platformData);

private:
    std::function<void()> activate_;
};

inline constexpr const char* kApplicationPath = "/org/tunelark/Tunelark";

}  // namespace tunelark
