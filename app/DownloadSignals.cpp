/*
 * Builds the queue's callbacks, which run on the queue's threads: each converts the event to Qt
 * types there and posts a queued call that emits the matching signal on this object's thread.
 */
#include "app/DownloadSignals.h"

namespace tunelark {

DownloadEvents DownloadSignals::Events() {
    DownloadEvents events;
    events.ended = [this](const DownloadEnded& ended) {
        // Converted and captured by value, so the queued call keeps no reference to the event
        // passed in.
        const QString file = QString::fromStdString(ended.file.string());
        const QString reason = QString::fromStdString(ended.reason);
        QMetaObject::invokeMethod(
            this,
            [this, id = ended.id, ok = ended.ok, file, reason] {
                emit Ended(id, ok, file, reason);
            },
            Qt::QueuedConnection);
    };
    events.began = [this](int64_t id, const std::filesystem::path& path,
                          const JobBeginning& beginning) {
        const QString file = QString::fromStdString(path.string());
        const QString reason = QString::fromStdString(beginning.restartReason);
        QMetaObject::invokeMethod(
            this,
            [this, id, file, kept = beginning.keptBytes, total = beginning.totalBytes, reason] {
                emit Began(id, file, kept, total, reason);
            },
            Qt::QueuedConnection);
    };
    events.activity = [this](const QueueActivity& activity) {
        QMetaObject::invokeMethod(
            this,
            [this, activity] {
                emit Activity(activity.done, activity.total, activity.running, activity.queued);
            },
            Qt::QueuedConnection);
    };
    return events;
}

}  // namespace tunelark
