#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>

#include "catalog/DownloadWatch.h"

namespace tunelark {

// The downloads as the desktop follows them: takes the news from any thread and hands it to
// the GUI thread as signals. Progress is coalesced (the latest figures, once per turn of the
// event loop), so the thousands of reports a second never flood it. News still queued when
// this object goes is dropped with it.
class DesktopDownloads final : public QObject, public DownloadWatch {
    Q_OBJECT

public:
    DesktopDownloads() = default;

    void DownloadEnded(const Text& file, bool ok, const Text& reason) override;
    void OverallProgress(double fraction, int32_t running) override;

signals:
    // `file` is the host path of the download's target.
    void ended(const QString& file, bool ok, const QString& reason);
    void progress(double fraction, int running);

private:
    void EmitProgress();

    std::mutex mutex_;
    double fraction_ = 0;
    int32_t running_ = 0;
    std::atomic<bool> progressQueued_ = false;
};

}  // namespace tunelark
