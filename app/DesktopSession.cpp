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
    DesktopDownloads& downloads = parts.Downloads();
    QObject::connect(&downloads, &DesktopDownloads::ended, &notices_, &DownloadNotices::Ended);
    QObject::connect(&downloads, &DesktopDownloads::progress, &launcher_, &LauncherProgress::Show);
    new ApplicationAdaptor(&application_, [&window] { BringToFront(window); });  // a child
    (void)bus_.registerObject(kApplicationPath, &application_);
}

DesktopSession::~DesktopSession() {
    bus_.unregisterObject(kApplicationPath);
    ReleaseInstance(bus_);
}

}  // namespace tunelark
