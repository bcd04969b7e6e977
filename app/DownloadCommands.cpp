#include "app/DownloadCommands.h"

#include <filesystem>

#include "platform/HostPath.h"

namespace tunelark {
namespace {

QUrl FileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

}  // namespace

DownloadCommands::DownloadCommands(DownloadsPage& page, Ui& ui, FolderOpener& folders)
    : QObject(&page), page_(page), ui_(ui), folders_(folders) {
    connect(page_.list, &QWidget::customContextMenuRequested, this, &DownloadCommands::ShowMenu);
    connect(page_.list, &QAbstractItemView::doubleClicked, this, &DownloadCommands::OpenFile);
    connect(page_.pause, &QAction::triggered, this, [this] { OnSelected(&DownloadQueue::Pause); });
    connect(page_.resume, &QAction::triggered, this,
            [this] { OnSelected(&DownloadQueue::Continue); });
    connect(page_.retry, &QAction::triggered, this, [this] { OnSelected(&DownloadQueue::Retry); });
    connect(page_.remove, &QAction::triggered, this,
            [this] { OnSelected(&DownloadQueue::Remove); });
    connect(page_.openFolder, &QAction::triggered, this, &DownloadCommands::OpenFolder);
}

const DownloadEntry* DownloadCommands::Selected() const {
    const QModelIndexList rows = page_.list->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : page_.model->EntryAt(rows.first().row());
}

void DownloadCommands::ShowMenu(const QPoint& where) {
    const QModelIndex index = page_.list->indexAt(where);
    if (index.isValid()) page_.list->setCurrentIndex(index);
    const DownloadEntry* entry = Selected();
    const DownloadState state = entry ? entry->state : DownloadState::Done;
    page_.pause->setEnabled(entry && IsOpen(state));
    page_.resume->setEnabled(entry && state == DownloadState::Paused);
    page_.retry->setEnabled(entry && !IsOpen(state));
    page_.openFolder->setEnabled(entry != nullptr);
    page_.remove->setEnabled(entry != nullptr);
    page_.menu->popup(page_.list->viewport()->mapToGlobal(where));
}

void DownloadCommands::OnSelected(bool (DownloadQueue::*command)(int64_t)) {
    const DownloadEntry* entry = Selected();
    if (!entry) return;
    // A download another program runs is that program's to change.
    (void)(page_.model->Queue().*command)(entry->id);
    page_.model->Refresh();
}

void DownloadCommands::OpenFolder() {
    const DownloadEntry* entry = Selected();
    if (!entry) return;
    folders_.ShowFile(QString::fromStdString(HostPath(entry->target).string()));
}

void DownloadCommands::OpenFile(const QModelIndex& index) {
    const DownloadEntry* entry = page_.model->EntryAt(index.row());
    if (!entry || entry->state != DownloadState::Done) return;
    ui_.OpenUrl(FileUrl(HostPath(entry->target)));
}

}  // namespace tunelark
