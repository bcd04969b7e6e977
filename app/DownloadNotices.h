#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <map>
#include <vector>

#include "app/FolderOpener.h"

class QWidget;

namespace tunelark {

// Announces downloads that end while the window is not the active one, through the desktop's
// notification service: "下载完成" or "下载失败" with the file name (and the reason), with the
// action "打开所在文件夹". Downloads that end together share one notice, and at most one goes
// out a second. Every call to the service is asynchronous: without one, or with one that
// never answers, nothing shows and nothing waits. GUI thread only.
class DownloadNotices final : public QObject {
    Q_OBJECT

public:
    DownloadNotices(QDBusConnection bus, QWidget& window, FolderOpener& folders);

    // `file`: the host path of the download's target.
    void Ended(const QString& file, bool ok, const QString& reason);

private:
    struct Outcome {
        QString file;
        bool ok = false;
        QString reason;
    };
    void Send();
    // One line per download, at most a few, then how many there were.
    [[nodiscard]] QString Body(bool mixed) const;
    // Asks the service, without waiting; the answer's id ties the action to `shown`.
    void Notify(const QString& summary, const QString& body, const QString& shown);
    void Remember(uint id, const QString& file);

private slots:
    // The service's signals (QtDBus connects them by name).
    void ActionInvoked(uint id, const QString& action);
    void Closed(uint id, uint reason);

private:
    QDBusConnection bus_;
    QWidget& window_;
    FolderOpener& folders_;
    std::vector<Outcome> pending_;
    QTimer gather_;
    QElapsedTimer sinceLast_;
    std::map<uint, QString> shown_;  // notice id -> the file its action shows
};

}  // namespace tunelark
