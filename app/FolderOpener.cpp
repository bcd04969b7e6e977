#include "app/FolderOpener.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

#include "app/SingleInstance.h"

namespace tunelark {
namespace {

constexpr const char* kFileManager = "org.freedesktop.FileManager1";
// The bus itself answers at once; a file manager that is there, too.
constexpr int kQuestionMs = 1000;
// One the bus must start first may take a moment, never long enough to make the user wonder.
constexpr int kShowMs = 3000;

QDBusMessage BusQuestion(const char* member) {
    return QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", member);
}

}  // namespace

void FolderOpener::ShowFile(const QString& file) {
    const std::optional<QDBusConnection> bus = SessionBus();
    if (!bus) {
        OpenFolderOf(file);
        return;
    }
    QDBusMessage hasOwner = BusQuestion("NameHasOwner");
    hasOwner << QString(kFileManager);
    Ask(*bus, hasOwner, kQuestionMs, file, [this, bus = *bus, file](const QDBusMessage& answer) {
        if (answer.arguments().value(0).toBool()) {
            ShowItems(bus, file);
            return;
        }
        Ask(bus, BusQuestion("ListActivatableNames"), kQuestionMs, file,
            [this, bus, file](const QDBusMessage& names) {
                if (names.arguments().value(0).toStringList().contains(kFileManager)) {
                    ShowItems(bus, file);
                } else {
                    OpenFolderOf(file);
                }
            });
    });
}

void FolderOpener::ShowItems(const QDBusConnection& bus, const QString& file) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManager, "/org/freedesktop/FileManager1", kFileManager, "ShowItems");
    // A URI: spaces and non-ASCII names percent-encoded.
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    Ask(bus, call, kShowMs, file, [](const QDBusMessage&) {});
}

void FolderOpener::Ask(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs,
                       const QString& file, std::function<void(const QDBusMessage&)> onAnswer) {
    // A child: it goes with this object, and with it any answer still to come.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onAnswer = std::move(onAnswer), file](QDBusPendingCallWatcher* done) {
                const QDBusMessage answer = done->reply();
                done->deleteLater();
                if (answer.type() == QDBusMessage::ReplyMessage) {
                    onAnswer(answer);
                } else {
                    OpenFolderOf(file);
                }
            });
}

void FolderOpener::OpenFolderOf(const QString& file) {
    ui_.OpenUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

}  // namespace tunelark
