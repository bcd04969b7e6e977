#pragma once

#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>

#include "app/DownloadListModel.h"

namespace tunelark {

// The page "下载管理": every download of the list, newest first, in a report list with a menu
// (暂停, 继续, 重试, 打开所在文件夹, 从列表中移除), and "设置" below it. The commands are
// DownloadCommands'; "设置" is the window's.
class DownloadsPage final : public QWidget {
    Q_OBJECT

public:
    explicit DownloadsPage(DownloadQueue& queue);

    DownloadListModel* model;
    QTreeView* list;
    QMenu* menu;
    QAction* pause;         // "暂停"
    QAction* resume;        // "继续"
    QAction* retry;         // "重试"
    QAction* openFolder;    // "打开所在文件夹"
    QAction* remove;        // "从列表中移除"
    QPushButton* settings;  // "设置": opens the settings dialog
};

}  // namespace tunelark
