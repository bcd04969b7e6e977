/*
 * Connects the desktop services to the window's shared parts for as long as it lives.
 * DownloadSignals feed the notices and the launcher, and the exported application object brings
 * the window to front. bus_ is declared first because the other members are built from it after
 * the move.
 */
#include "app/DesktopSession.h"

#include "app/BringToFront.h"
#include "app/SingleInstance.h"
#include "app/WindowParts.h"

namespace tunelark {

DesktopSession::DesktopSession(QDBusConnection bus, WindowParts& parts)
    : bus_(std::move(bus)),
      mpris_(bus_, parts.Services(), parts.State().songPlayer, parts.Window()),
      notices_(bus_, parts.Window(), parts.Folders()),
      launcher_(bus_) {
    MainWindow& window = parts.Window();
    DownloadSignals& downloads = parts.State().downloadSignals;
    QObject::connect(&downloads, &DownloadSignals::Ended, &notices_,
                     [this](qint64, bool ok, const QString& file, const QString& reason) {
                         notices_.Ended(file, ok, reason);
                     });
    // The launcher shows what runs: the waiting ones have no bytes yet.
    QObject::connect(&downloads, &DownloadSignals::Activity, &launcher_,
                     [this](qint64 done, qint64 total, int running, int) {
                         // Example: 30 of 120 bytes gives 0.25. An unknown total gives 0, and with
                         // nothing running the launcher gets 0.
                         const double fraction =
                             total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0;
                         launcher_.Show(running > 0 ? fraction : 0, running);
                     });
    // application_ owns the adaptor; the lambda holds the window by reference, so the window must
    // outlive this session.
    new ApplicationAdaptor(&application_, [&window] { BringToFront(window); });  // a child
    (void)bus_.registerObject(kApplicationPath, &application_);
}

DesktopSession::~DesktopSession() {
    bus_.unregisterObject(kApplicationPath);
    ReleaseInstance(bus_);
}

}  // namespace tunelark
