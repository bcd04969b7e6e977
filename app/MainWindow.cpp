#include "app/MainWindow.h"

#include "app/AccessibleNames.h"
#include "app/SearchKeys.h"

namespace tunelark {

MainWindow::MainWindow(RowStore& results, RowStore& qualities, DownloadQueue& downloads)
    : tabs_(new TabControl(this, "高级选择夹1", {0, 0, 680, 272})),
      main_(new MainPage(results, qualities)),
      mv_(new MvPage),
      about_(new AboutPage),
      downloads_(new DownloadsPage(downloads)) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(tr("TunelarkV1.0.0 音乐搜索与下载"));
    // The window's outer place is 50, 50, 683, 303 with the tab control filling it: the inside
    // is the tab control's size and the window manager's frame makes up the rest.
    move(50, 50);
    resize(tabs_->size());
    tabs_->AddPage(main_, tr("主面板"));
    tabs_->AddPage(mv_, tr("MV在线"));
    tabs_->AddPage(about_, tr("关于软件"));
    tabs_->AddPage(downloads_, tr("下载管理"));
    tabs_->SetCurrentPage(kMainPage);
    NameControls(*this);
    (void)new SearchKeys(*main_->keyword, *main_->results);
    // The keys start where the work starts: typing replaces the keyword.
    main_->keyword->selectAll();
    main_->keyword->setFocus();
}

}  // namespace tunelark
