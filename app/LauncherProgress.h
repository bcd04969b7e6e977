#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

namespace tunelark {

// The downloads' overall progress and count on the program's launcher icon (the
// com.canonical.Unity.LauncherEntry signal that docks and task managers read). At most five
// updates a second; the one that clears them goes out at once. GUI thread only.
class LauncherProgress final : public QObject {
    Q_OBJECT

public:
    explicit LauncherProgress(QDBusConnection bus);
    ~LauncherProgress() override;

    void Show(double fraction, int running);

private:
    void Send();

    QDBusConnection bus_;
    QTimer pace_;
    double fraction_ = 0;
    int running_ = 0;
    bool dirty_ = false;
    bool visible_ = false;
};

}  // namespace tunelark
