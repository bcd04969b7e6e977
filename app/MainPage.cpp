/*
 * Builds the main page's widgets at fixed positions through the Controls helpers, then three
 * pop-up menus whose actions and submenus the public members expose for callers to connect.
 * Creation order sets stacking among siblings: a child created later lies above earlier ones.
 * Because of this the quality group box covers the song player's box almost exactly and starts
 * hidden. The menus are built parented to the page but not shown here.
 */
#include "app/MainPage.h"

#include "app/Controls.h"

namespace tunelark {
namespace {

// The QMenu is a child of `parent` and is deleted with it.
QMenu* MakeMenu(QWidget* parent, const char* name, const QString& title) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromUtf8(name));
    menu->setTitle(title);
    return menu;
}

// A submenu with one entry per quality label, the label its text.
QMenu* QualityMenu(QMenu* parent, const QString& title) {
    // addMenu makes the submenu a child of `parent`. Its four actions carry no data, only their
    // label as text, in this order.
    QMenu* menu = parent->addMenu(title);
    for (const char* label : {"432p", "540p", "720p", "1080p"}) {
        menu->addAction(QString::fromUtf8(label));
    }
    return menu;
}

}  // namespace

MainPage::MainPage(RowStore& resultRows, RowStore& qualityRows) {
    setObjectName(QStringLiteral("主面板"));
    // Six columns as title and width pairs; both address columns are given width 0.
    results = new ReportList(this, "超级列表框1", {0, 21, 424, 251}, resultRows,
                             {{QStringLiteral("id"), 35},
                              {tr("歌手"), 85},
                              {tr("标题"), 200},
                              {tr("解析地址"), 0},
                              {tr("解析下载地址"), 0},
                              {tr("状态"), 80}});
    MakeSearchControls();
    MakeFolderControls();
    // The song player's box and the quality box (next line) sit two pixels apart at the same size.
    // The quality box, created later, lies on top.
    songPlayer = MakeGroup(this, "分组框3", {424, 152, 255, 120}, {});
    qualityBox = MakeGroup(this, "分组框8", {424, 150, 255, 120}, tr("MV下载"));
    // Several results at once (Ctrl, Shift, Ctrl+A) for the batch commands.
    results->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A child of the quality box, so its rectangle is relative to the box and it hides and shows
    // with it.
    qualities = new ReportList(qualityBox, "超级列表框2", {3, 17, 248, 98}, qualityRows,
                               {{tr("清晰度"), 56}, {tr("下载地址"), 100}, {tr("状态"), 70}});
    // Hidden at start, which leaves the song player's box visible underneath.
    qualityBox->hide();
    MakeMenus();
}

void MainPage::MakeSearchControls() {
    // The frame first, so that the controls over it stay on top.
    (void)MakeGroup(this, "分组框1", {426, 21, 254, 59}, {});
    // The label is made the edit's buddy, so its shortcut focuses the edit.
    ClickLabel* label = MakeLabel(this, "透明标签1", {429, 43, 51, 16}, tr("歌曲/MV"));
    keyword = MakeEdit(this, "编辑框1", {488, 38, 56, 28}, "凉凉");
    label->setBuddy(keyword);
    mode = MakeDropDown(this, "组合框1", {557, 38, 48, 25}, {tr("音乐"), QStringLiteral("MV")});
    search = MakeButton(this, "按钮1", {614, 36, 53, 31}, tr("搜索"));
    ShowHandPointer(mode);
    ShowHandPointer(search);
}

void MainPage::MakeFolderControls() {
    QGroupBox* box = MakeGroup(this, "分组框2", {425, 80, 255, 72}, tr("下载配置"));
    ClickLabel* label = MakeLabel(box, "透明标签2", {3, 29, 28, 24}, tr("目录"));
    folder = MakeEdit(box, "编辑框2", {34, 27, 117, 29}, kDefaultFolder);
    label->setBuddy(folder);
    reset = MakeButton(box, "按钮2", {161, 25, 40, 32}, tr("重设"));
    open = MakeButton(box, "按钮3", {207, 25, 40, 32}, tr("打开"));
    ShowHandPointer(reset);
    ShowHandPointer(open);
}

void MainPage::MakeMenus() {
    songMenu = MakeMenu(this, "菜单", tr("菜单"));
    listenOnline = songMenu->addAction(tr("在线试听"));
    downloadSong = songMenu->addAction(tr("立即下载"));
    downloadAllSongs = songMenu->addAction(tr("全部下载"));
    mvMenu = MakeMenu(this, "MV菜单", tr("MV菜单"));
    resolveMv = mvMenu->addAction(tr("解析下载地址"));
    // Two submenus with the same four quality labels, one for the selected rows and one for all
    // rows.
    downloadMvRows = QualityMenu(mvMenu, tr("下载MV到本地"));
    downloadAllMvs = QualityMenu(mvMenu, tr("全部下载"));
    qualityMenu = MakeMenu(this, "MV下载", tr("MV下载"));
    downloadMv = qualityMenu->addAction(tr("下载MV到本地"));
    previewMv = qualityMenu->addAction(tr("在线预览"));
    copyAddress = qualityMenu->addAction(tr("复制下载地址"));
}

}  // namespace tunelark
