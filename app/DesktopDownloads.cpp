/*
 * Relays download news from any thread to signals on this object's thread by queued calls. Each
 * ended download is queued on its own, with copies of its path and reason.
 */
#include "app/DesktopDownloads.h"

#include <QMetaObject>

#include "platform/HostPath.h"
#include "player/QtText.h"

namespace tunelark {

void DesktopDownloads::DownloadEnded(const Text& file, bool ok, const Text& reason) {
    const QString path = QString::fromStdString(HostPath(file).string());
    QMetaObject::invokeMethod(
        this, [this, path, ok, why = ToQString(reason)] { emit ended(path, ok, why); },
        Qt::QueuedConnection);
}

void DesktopDownloads::OverallProgress(double fraction, int32_t running) {
    {
        std::lock_guard lock(mutex_);
        fraction_ = fraction;
        running_ = running;
    }
    // Only the first report since the last emit queues a call; later ones just overwrite the
    // figures that EmitProgress reads.
    if (progressQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(this, &DesktopDownloads::EmitProgress, Qt::QueuedConnection);
}

void DesktopDownloads::EmitProgress() {
    // Cleared before the figures are read, so a report that arrives meanwhile queues a fresh emit
    // instead of being lost.
    progressQueued_ = false;
    double fraction = 0;
    int32_t running = 0;
    {
        std::lock_guard lock(mutex_);
        fraction = fraction_;
        running = running_;
    }
    emit progress(fraction, running);
}

}  // namespace tunelark
