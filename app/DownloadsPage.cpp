#include "app/DownloadsPage.h"

#include <QHeaderView>

#include "app/Controls.h"
#include "app/ProgressDelegate.h"
#include "app/TabControl.h"
#include "app/WindowFont.h"

namespace tunelark {
namespace {

// Room for a bar in 进度 and for "12.3 MB/s · 1:02:03" in 速度.
constexpr int kWidths[DownloadListModel::kColumnCount] = {160, 70, 80, 120, 150, 90};
// The page's height, and the strip below the list that holds "设置".
constexpr int kPageHeight = 272;
constexpr int kButtonStrip = 34;

}  // namespace

DownloadsPage::DownloadsPage(DownloadQueue& queue)
    : model(new DownloadListModel(queue, this)),
      list(new QTreeView(this)),
      menu(new QMenu(this)),
      pause(menu->addAction(tr("暂停"))),
      resume(menu->addAction(tr("继续"))),
      retry(menu->addAction(tr("重试"))),
      openFolder(menu->addAction(tr("打开所在文件夹"))),
      remove(menu->addAction(tr("从列表中移除"))),
      settings(
          MakeButton(this, "设置按钮", {598, kPageHeight - kButtonStrip + 4, 80, 28}, tr("设置"))) {
    list->setObjectName(QStringLiteral("下载列表"));
    list->setGeometry(0, TabControl::kHeaderHeight, 680,
                      kPageHeight - kButtonStrip - TabControl::kHeaderHeight);
    list->setFont(ControlFont());
    list->setModel(model);
    list->setItemDelegateForColumn(DownloadListModel::kProgress,
                                   new ProgressDelegate(DownloadListModel::kPercentRole, list));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    // Every row the same height: the view then lays out thousands of rows without asking each.
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setStretchLastSection(true);
    for (int column = 0; column < DownloadListModel::kColumnCount; ++column) {
        list->header()->resizeSection(column, kWidths[column]);
    }
    menu->setObjectName(QStringLiteral("下载管理菜单"));
}

}  // namespace tunelark
