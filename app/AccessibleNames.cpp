#include "app/AccessibleNames.h"

namespace tunelark {
namespace {

void Name(QWidget* control, const char* name, const char* description = nullptr) {
    control->setAccessibleName(QString::fromUtf8(name));
    if (description) control->setAccessibleDescription(QString::fromUtf8(description));
}

// The about page's pictures and link are links: reached with Tab, followed with Space or Enter.
void NameLink(ClickLabel* link, const char* name) {
    Name(link, name);
    link->setFocusPolicy(Qt::TabFocus);
}

void NameMainPage(MainPage& page) {
    Name(page.results, "搜索结果", "右键、菜单键或 Shift+F10 打开当前行的命令菜单");
    Name(page.keyword, "歌曲/MV", "按回车键搜索，按下方向键进入搜索结果");
    Name(page.mode, "搜索类型", "音乐或MV");
    Name(page.search, "搜索");
    Name(page.folder, "下载目录");
    Name(page.reset, "重设", "选择下载目录");
    Name(page.open, "打开", "在文件管理器中打开下载目录");
    Name(page.songPlayer, "歌曲播放器");
    Name(page.qualities, "MV清晰度", "右键、菜单键或 Shift+F10 打开下载和预览菜单");
}

}  // namespace

void NameControls(MainWindow& window) {
    Name(&window.Tabs().Headers(), "页面", "Ctrl+Tab 下一页，Ctrl+Shift+Tab 上一页");
    NameMainPage(window.Main());
    MvPage& mv = window.Mv();
    Name(mv.mvPlayer, "MV播放器");
    Name(mv.fullScreen, "全屏播放");
    Name(mv.homePage, "访问官网");
    AboutPage& about = window.About();
    NameLink(about.picture, "感谢支持");
    NameLink(about.communityLink, "社区主页");
    NameLink(about.forumLink, "论坛");
    NameLink(about.feedbackLink, "意见反馈");
    DownloadsPage& downloads = window.Downloads();
    Name(downloads.list, "下载列表",
         "菜单键或 Shift+F10 打开当前下载的命令菜单，Delete 键从列表中移除");
    Name(downloads.settings, "设置");
}

void NamePlayer(QWidget& host, const QString& name) {
    host.setAccessibleName(name);
    for (QWidget* part : host.findChildren<QWidget*>()) {
        part->setAccessibleName(name);
        part->setAccessibleDescription(QStringLiteral("空格键播放或暂停，左右方向键后退或前进"));
    }
}

}  // namespace tunelark
