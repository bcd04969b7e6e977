/*
 * Sends the launcher-entry Update signal on the session bus, paced by a single-shot timer. Show
 * stores clamped values and marks them dirty. They go out at once when nothing runs or the timer
 * is idle; otherwise the timer's timeout sends the latest values. Each send restarts the timer.
 */
#include "app/LauncherProgress.h"

#include <QDBusMessage>
#include <algorithm>

namespace tunelark {
namespace {

// Minimum gap between two sends, so at most five a second.
constexpr int kPaceMs = 200;

}  // namespace

LauncherProgress::LauncherProgress(QDBusConnection bus) : bus_(std::move(bus)) {
    pace_.setSingleShot(true);
    pace_.setInterval(kPaceMs);
    connect(&pace_, &QTimer::timeout, this, [this] {
        if (dirty_) Send();
    });
}

LauncherProgress::~LauncherProgress() {
    // A dock must not keep showing downloads of a program that has ended.
    if (visible_) Show(0, 0);
}

void LauncherProgress::Show(double fraction, int running) {
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    running_ = std::max(running, 0);
    dirty_ = true;
    // A clear (running_ == 0) never waits. Example: Show(0.3, 2) at 0 ms sends; Show(0.4, 2) at 50
    // ms only marks dirty; the timeout at 200 ms sends 0.4.
    if (running_ == 0 || !pace_.isActive()) Send();
}

void LauncherProgress::Send() {
    // Nothing shown and nothing to show: no signal; dirty_ is still dropped.
    if (!visible_ && running_ == 0) {
        dirty_ = false;
        return;
    }
    visible_ = running_ > 0;
    dirty_ = false;
    pace_.start();
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/org/tunelark/Tunelark/launcher"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update << QStringLiteral("application://org.tunelark.Tunelark.desktop")
           << QVariantMap{{"progress", fraction_},
                          {"progress-visible", visible_},
                          {"count", static_cast<qlonglong>(running_)},
                          {"count-visible", visible_}};
    (void)bus_.send(update);
}

}  // namespace tunelark
