#include "app/DownloadCommands.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "app/ListKeys.h"
#include "text/AsciiText.h"

namespace tunelark {
namespace {

QUrl FileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// Sound and video: what the list may hand to the desktop's default application. A batch from
// the terminal may save whatever name a server chose (a launcher, a script), which is shown in
// its folder instead of being opened.
bool IsMedia(const std::filesystem::path& file) {
    static constexpr std::array<std::string_view, 20> kMedia = {
        ".mp3", ".m4a", ".aac",  ".flac", ".ogg", ".opus", ".wav", ".wma", ".ape", ".mp4",
        ".m4v", ".mkv", ".webm", ".flv",  ".avi", ".mov",  ".wmv", ".ts",  ".mpg", ".mpeg"};
    const std::string extension = AsciiLower(file.extension().string());
    return std::find(kMedia.begin(), kMedia.end(), extension) != kMedia.end();
}

}  // namespace

DownloadCommands::DownloadCommands(DownloadsPage& page, Ui& ui, FolderOpener& folders)
    : QObject(&page), page_(page), ui_(ui), folders_(folders) {
    connect(page_.list, &QWidget::customContextMenuRequested, this, &DownloadCommands::ShowMenu);
    auto* keys = new ListKeys(*page_.list);
    connect(keys, &ListKeys::MenuRequested, this, &DownloadCommands::ShowMenu);
    connect(keys, &ListKeys::DeleteRequested, this, &DownloadCommands::AskToRemove);
    connect(page_.list, &QAbstractItemView::doubleClicked, this, &DownloadCommands::OpenFile);
    connect(page_.pause, &QAction::triggered, this, [this] { OnMenuEntry(&DownloadQueue::Pause); });
    connect(page_.resume, &QAction::triggered, this,
            [this] { OnMenuEntry(&DownloadQueue::Continue); });
    connect(page_.retry, &QAction::triggered, this, [this] { OnMenuEntry(&DownloadQueue::Retry); });
    connect(page_.remove, &QAction::triggered, this,
            [this] { OnMenuEntry(&DownloadQueue::Remove); });
    connect(page_.openFolder, &QAction::triggered, this, &DownloadCommands::OpenFolder);
}

const DownloadEntry* DownloadCommands::MenuEntry() const {
    return page_.model->EntryById(menuEntry_);
}

void DownloadCommands::ShowMenu(const QPoint& where) {
    const QModelIndex index = page_.list->indexAt(where);
    if (index.isValid()) page_.list->setCurrentIndex(index);
    const QModelIndexList rows = page_.list->selectionModel()->selectedRows();
    const DownloadEntry* entry =
        rows.isEmpty() ? nullptr : page_.model->EntryAt(rows.first().row());
    // The menu stays open while the list changes under it: its items act on this entry.
    menuEntry_ = entry ? entry->id : 0;
    const DownloadState state = entry ? entry->state : DownloadState::Done;
    page_.pause->setEnabled(entry && IsOpen(state));
    page_.resume->setEnabled(entry && state == DownloadState::Paused);
    page_.retry->setEnabled(entry && !IsOpen(state));
    page_.openFolder->setEnabled(entry != nullptr);
    page_.remove->setEnabled(entry != nullptr);
    page_.menu->popup(page_.list->viewport()->mapToGlobal(where));
}

void DownloadCommands::OnMenuEntry(bool (DownloadQueue::*command)(int64_t)) {
    if (const DownloadEntry* entry = MenuEntry()) RunOn(entry->id, command);
}

void DownloadCommands::RunOn(int64_t id, bool (DownloadQueue::*command)(int64_t)) {
    // On the list's own thread: the list may wait seconds for another program's write lock. A
    // download another program runs is that program's to change.
    page_.model->Command([command, id](DownloadQueue& queue) { (void)(queue.*command)(id); });
}

// A key is easier to hit by mistake than a menu item, and an unfinished download loses what
// it has fetched.
void DownloadCommands::AskToRemove() {
    const int row = page_.list->currentIndex().row();
    const DownloadEntry* entry = page_.model->EntryAt(row);
    if (!entry) return;
    const int64_t id = entry->id;
    const QString name =
        page_.model->data(page_.model->index(row, DownloadListModel::kName), Qt::DisplayRole)
            .toString();
    const QString lost = entry->state == DownloadState::Done ? tr("已保存的文件不会删除。")
                                                             : tr("已下载的部分会删除。");
    const QString question = tr("从列表中移除“%1”？\n%2").arg(name, lost);
    // The entry may leave the list while the question is up; the id then finds nothing.
    if (ui_.Confirm(tr("从列表中移除"), question, tr("移除"))) {
        RunOn(id, &DownloadQueue::Remove);
    }
}

void DownloadCommands::OpenFolder() {
    const DownloadEntry* entry = MenuEntry();
    if (!entry) return;
    folders_.ShowFile(
        QString::fromStdString(page_.model->Paths().HostPath(entry->target).string()));
}

void DownloadCommands::OpenFile(const QModelIndex& index) {
    const DownloadEntry* entry = page_.model->EntryAt(index.row());
    if (!entry || entry->state != DownloadState::Done) return;
    const std::filesystem::path file = page_.model->Paths().HostPath(entry->target);
    if (!IsMedia(file)) return folders_.ShowFile(QString::fromStdString(file.string()));
    ui_.OpenUrl(FileUrl(file));
}

}  // namespace tunelark
