#pragma once

#include <QObject>
#include <QString>

#include "transfers/DownloadQueue.h"

namespace tunelark {

// The download queue's events as Qt signals on the GUI thread, for whatever the desktop shows of
// downloads (notices, a launcher's progress). Make it before the queue it is given to and let it
// go after: the queue's threads post into it, and posts that arrive once it is gone are dropped.
class DownloadSignals final : public QObject {
    Q_OBJECT

public:
    // The queue's events, posted to this object's thread.
    [[nodiscard]] DownloadEvents Events();

signals:
    // A download's job began: continuing `kept` of `total` bytes an earlier run left, or anew
    // (kept 0); `restartReason` says why kept bytes were dropped, "" when none were.
    void Began(qint64 id, const QString& file, qint64 kept, qint64 total,
               const QString& restartReason);
    // A download ended: saved (ok) or failed with its reason. file is the host path.
    void Ended(qint64 id, bool ok, const QString& file, const QString& reason);
    // All this window downloads: bytes done of total of the downloads whose length is known,
    // and how many run and wait. At every start and end, and about once a second meanwhile.
    void Activity(qint64 done, qint64 total, int running, int queued);
};

}  // namespace tunelark
