/*
 * Ended collects each outcome while the window is not active and starts a single-shot timer; when
 * it fires Send turns everything collected into one notice and clears it. Notify asks the
 * notification service over D-Bus without blocking, and the id it answers with is tied in shown_
 * to the file the action opens. The service's ActionInvoked signal opens that file's folder and
 * NotificationClosed forgets the id.
 */
#include "app/DownloadNotices.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>

namespace tunelark {
namespace {

// The service's bus name, object path and interface; the name doubles as the interface.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// The action key the service hands back in ActionInvoked when the user picks it.
constexpr const char* kOpenFolder = "open-folder";
// Downloads ending this close together share a notice.
constexpr int kGatherMs = 250;
constexpr int kMinimumGapMs = 1000;
// A service that never answers gives up after this, so the watcher is not kept forever.
constexpr int kNoticeAnswerMs = 5000;
constexpr std::size_t kNamesShown = 5;

// A name from the network is shown as text, never read as the service's markup.
QString Line(const QFileInfo& file, const QString& detail) {
    // Escaped because the service may read the body as markup.
    const QString line = file.fileName().toHtmlEscaped();
    if (detail.isEmpty()) return line;
    return QCoreApplication::translate("tunelark::DownloadNotices", "%1：%2")
        .arg(line, detail.toHtmlEscaped());
}

}  // namespace

DownloadNotices::DownloadNotices(QDBusConnection bus, QWidget& window, FolderOpener& folders)
    : bus_(std::move(bus)), window_(window), folders_(folders) {
    gather_.setSingleShot(true);
    connect(&gather_, &QTimer::timeout, this, &DownloadNotices::Send);
    bus_.connect(kService, kPath, kService, "ActionInvoked", this,
                 SLOT(ActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kService, "NotificationClosed", this, SLOT(Closed(uint, uint)));
}

void DownloadNotices::Ended(const QString& file, bool ok, const QString& reason) {
    // While the user looks at the window nothing is collected or sent.
    if (window_.isActiveWindow()) return;
    pending_.push_back({file, ok, reason});
    // A running timer will take this outcome with the others.
    if (gather_.isActive()) return;
    const qint64 since = sinceLast_.isValid() ? sinceLast_.elapsed() : kMinimumGapMs;
    // Waits at least kGatherMs and until a second has passed since the last notice: 400 ms after
    // it the delay is 600, two seconds after it 250; the first notice ever waits 250.
    gather_.start(std::max<qint64>(kGatherMs, kMinimumGapMs - since));
}

void DownloadNotices::Send() {
    if (pending_.empty()) return;
    const auto failed =
        std::count_if(pending_.begin(), pending_.end(), [](const Outcome& o) { return !o.ok; });
    const auto done = static_cast<qsizetype>(pending_.size()) - failed;
    // All saved, all failed, or a count of each.
    const QString summary = failed == 0 ? tr("下载完成")
                            : done == 0 ? tr("下载失败")
                                        : tr("下载完成 %1 个，失败 %2 个").arg(done).arg(failed);
    // The action shows the last file that arrived, or the last one asked for.
    const auto last =
        std::find_if(pending_.rbegin(), pending_.rend(), [](const Outcome& o) { return o.ok; });
    const QString shown = last != pending_.rend() ? last->file : pending_.back().file;
    // The body marks failures without a reason only when both kinds are in the notice.
    Notify(summary, Body(done > 0 && failed > 0), shown);
    pending_.clear();
    // The gap to the next notice is measured from here.
    sinceLast_.start();
}

QString DownloadNotices::Body(bool mixed) const {
    QStringList lines;
    // Only the first few are named.
    for (std::size_t i = 0; i < pending_.size() && i < kNamesShown; ++i) {
        const Outcome& outcome = pending_[i];
        // Among downloads that did arrive, a failed one says so even without a reason.
        const QString detail = outcome.ok                          ? QString()
                               : mixed && outcome.reason.isEmpty() ? tr("失败")
                                                                   : outcome.reason;
        lines << Line(QFileInfo(outcome.file), detail);
    }
    // The total counts every download in the notice, the named ones too.
    if (pending_.size() > kNamesShown) lines << tr("……共 %1 个").arg(pending_.size());
    return lines.join('\n');
}

void DownloadNotices::Notify(const QString& summary, const QString& body, const QString& shown) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
    // Arguments follow the service's Notify method: application name, 0 to ask for a new notice,
    // icon, summary, body, action key and label pairs, hints, and -1 for the service's own
    // timeout.
    call << QStringLiteral("Tunelark") << 0u << QStringLiteral("org.tunelark.Tunelark") << summary
         << body << QStringList{kOpenFolder, tr("打开所在文件夹")}
         << QVariantMap{{"desktop-entry", QStringLiteral("org.tunelark.Tunelark")}} << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kNoticeAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, shown](QDBusPendingCallWatcher* answered) {
                const QDBusPendingReply<uint> reply = *answered;
                // An error or timeout leaves nothing remembered, so that notice's action does
                // nothing.
                if (reply.isValid()) Remember(reply.value(), shown);
                answered->deleteLater();
            });
}

void DownloadNotices::Remember(uint id, const QString& file) {
    // Some notification services never say a notice closed: the oldest are forgotten (ids grow).
    constexpr size_t kMostRemembered = 64;
    shown_[id] = file;
    while (shown_.size() > kMostRemembered) shown_.erase(shown_.begin());
}

void DownloadNotices::ActionInvoked(uint id, const QString& action) {
    const auto notice = shown_.find(id);
    // The service signals for every notice it shows, so ids not remembered here and other actions
    // are ignored.
    if (notice == shown_.end() || action != QLatin1String(kOpenFolder)) return;
    folders_.ShowFile(notice->second);
}

void DownloadNotices::Closed(uint id, uint) {
    shown_.erase(id);
}

}  // namespace tunelark
