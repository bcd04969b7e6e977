#pragma once

#include <QDBusConnection>
#include <QObject>

#include "app/DownloadNotices.h"
#include "app/LauncherProgress.h"
#include "app/MprisService.h"

namespace tunelark {

class WindowParts;

// What the program offers the desktop on the session bus while its window runs: the running
// instance's activation, the players' media controls, and the download notices and launcher
// progress. Made only when there is a bus; it must go before the window's parts.
class DesktopSession final {
public:
    DesktopSession(QDBusConnection bus, WindowParts& parts);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

private:
    QDBusConnection bus_;
    QObject application_;  // exported with its adaptor: a second start shows the window
    MprisService mpris_;
    DownloadNotices notices_;
    LauncherProgress launcher_;
};

}  // namespace tunelark
