#pragma once

#include <QObject>

#include "app/DownloadsPage.h"
#include "app/FolderOpener.h"
#include "app/Ui.h"

namespace tunelark {

// The commands of the page "下载管理": its menu on the row under the pointer (or the current row,
// from the keyboard), Delete, which asks before it removes the current row's download from the
// list, and a double-click on a finished download, which opens the file with the desktop's own
// application.
class DownloadCommands final : public QObject {
    Q_OBJECT

public:
    DownloadCommands(DownloadsPage& page, Ui& ui, FolderOpener& folders);

private:
    void ShowMenu(const QPoint& where);
    void OpenFile(const QModelIndex& index);
    // Runs a queue command, off the GUI thread, on the entry the menu was opened on; the list
    // shows its outcome once it has run. Nothing when that entry has left the list meanwhile.
    void OnMenuEntry(bool (DownloadQueue::*command)(int64_t));
    void RunOn(int64_t id, bool (DownloadQueue::*command)(int64_t));
    void AskToRemove();
    void OpenFolder();
    [[nodiscard]] const DownloadEntry* MenuEntry() const;

    DownloadsPage& page_;
    Ui& ui_;
    FolderOpener& folders_;
    int64_t menuEntry_ = 0;  // the list's ids start at 1
};

}  // namespace tunelark
