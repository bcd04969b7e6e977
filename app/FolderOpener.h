#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>

#include "app/Ui.h"

namespace tunelark {

// "打开所在文件夹": shows a saved file in its folder. A file manager on the session bus that
// offers org.freedesktop.FileManager1 (running, or one the bus can start) selects the file;
// without one (no bus, no such service, an error, or no answer within a short time) the folder
// goes to the desktop's opener. Nothing waits: the bus is asked asynchronously. GUI thread only.
class FolderOpener final : public QObject {
    Q_OBJECT

public:
    explicit FolderOpener(Ui& ui) : ui_(ui) {}

    // `file`: a host path.
    void ShowFile(const QString& file);

private:
    void ShowItems(const QDBusConnection& bus, const QString& file);
    // Sends the call; its answer goes to onAnswer, an error or no answer within the time to
    // the opener's fallback for `file`.
    void Ask(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs,
             const QString& file, std::function<void(const QDBusMessage&)> onAnswer);
    void OpenFolderOf(const QString& file);

    Ui& ui_;
};

}  // namespace tunelark
