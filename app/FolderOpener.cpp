#include "app/FolderOpener.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

#include "app/SingleInstance.h"

namespace tunelark {
namespace {

// A file manager that is there answers at once; one that must be started first may take a
// moment, but never long enough for the user to wonder.
constexpr int kAnswerMs = 2000;

}  // namespace

void FolderOpener::ShowFile(const QString& file) {
    const std::optional<QDBusConnection> bus = SessionBus();
    if (!bus) {
        OpenFolderOf(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // A child: it goes with this object, and with it any answer still to come.
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call, kAnswerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, file](QDBusPendingCallWatcher* done) {
                if (done->isError()) OpenFolderOf(file);
                done->deleteLater();
            });
}

void FolderOpener::OpenFolderOf(const QString& file) {
    ui_.OpenUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

}  // namespace tunelark
