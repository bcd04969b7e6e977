/*
 * Gives screen readers a name, and for some controls a usage hint, for the window's controls
 * through Qt's accessible name and description. QT_TRANSLATE_NOOP only marks each string so the
 * translation tools collect it. The lookup happens when Name runs, so the names follow whatever
 * translation is installed at that moment. NamePlayer sets one name and a key hint on a player
 * host and on every widget inside it at the time of the call.
 */
#include "app/AccessibleNames.h"

#include <QCoreApplication>

namespace tunelark {
namespace {

// The names and descriptions are source texts of the context "Tunelark", read in the window's
// language.
void Name(QWidget* control, const char* name, const char* description = nullptr) {
    // translate returns the source text unchanged when no translation of it is loaded.
    control->setAccessibleName(QCoreApplication::translate("Tunelark", name));
    // With no description given, whatever description the control already has is left as it is.
    if (description) {
        control->setAccessibleDescription(QCoreApplication::translate("Tunelark", description));
    }
}

// The about page's pictures and link are links: reached with Tab, followed with Space or Enter.
void NameLink(ClickLabel* link, const char* name) {
    Name(link, name);
    // TabFocus lets Tab reach the label, and ClickLabel then turns Space or Enter into
    // LeftPressed; a mouse click does not give it focus.
    link->setFocusPolicy(Qt::TabFocus);
}

void NameMainPage(MainPage& page) {
    Name(page.results, QT_TRANSLATE_NOOP("Tunelark", "搜索结果"),
         QT_TRANSLATE_NOOP("Tunelark", "右键、菜单键或 Shift+F10 打开当前行的命令菜单"));
    Name(page.keyword, QT_TRANSLATE_NOOP("Tunelark", "歌曲/MV"),
         QT_TRANSLATE_NOOP("Tunelark", "按回车键搜索，按下方向键进入搜索结果"));
    Name(page.mode, QT_TRANSLATE_NOOP("Tunelark", "搜索类型"),
         QT_TRANSLATE_NOOP("Tunelark", "音乐或MV"));
    Name(page.search, QT_TRANSLATE_NOOP("Tunelark", "搜索"));
    Name(page.folder, QT_TRANSLATE_NOOP("Tunelark", "下载目录"));
    Name(page.reset, QT_TRANSLATE_NOOP("Tunelark", "重设"),
         QT_TRANSLATE_NOOP("Tunelark", "选择下载目录"));
    Name(page.open, QT_TRANSLATE_NOOP("Tunelark", "打开"),
         QT_TRANSLATE_NOOP("Tunelark", "在文件管理器中打开下载目录"));
    Name(page.songPlayer, QT_TRANSLATE_NOOP("Tunelark", "歌曲播放器"));
    Name(page.qualities, QT_TRANSLATE_NOOP("Tunelark", "MV清晰度"),
         QT_TRANSLATE_NOOP("Tunelark", "右键、菜单键或 Shift+F10 打开下载和预览菜单"));
}

}  // namespace

void NameControls(MainWindow& window) {
    Name(&window.Tabs().Headers(), QT_TRANSLATE_NOOP("Tunelark", "页面"),
         QT_TRANSLATE_NOOP("Tunelark", "Ctrl+Tab 下一页，Ctrl+Shift+Tab 上一页"));
    NameMainPage(window.Main());
    MvPage& mv = window.Mv();
    Name(mv.mvPlayer, QT_TRANSLATE_NOOP("Tunelark", "MV播放器"));
    Name(mv.fullScreen, QT_TRANSLATE_NOOP("Tunelark", "全屏播放"));
    Name(mv.homePage, QT_TRANSLATE_NOOP("Tunelark", "访问官网"));
    AboutPage& about = window.About();
    NameLink(about.picture, QT_TRANSLATE_NOOP("Tunelark", "感谢支持"));
    NameLink(about.communityLink, QT_TRANSLATE_NOOP("Tunelark", "社区主页"));
    NameLink(about.forumLink, QT_TRANSLATE_NOOP("Tunelark", "论坛"));
    NameLink(about.feedbackLink, QT_TRANSLATE_NOOP("Tunelark", "意见反馈"));
    DownloadsPage& downloads = window.Downloads();
    Name(downloads.list, QT_TRANSLATE_NOOP("Tunelark", "下载列表"),
         QT_TRANSLATE_NOOP("Tunelark",
                           "菜单键或 Shift+F10 打开当前下载的命令菜单，Delete 键从列表中移除"));
    Name(downloads.settings, QT_TRANSLATE_NOOP("Tunelark", "设置"));
}

void NamePlayer(QWidget& host, const QString& name) {
    host.setAccessibleName(name);
    // findChildren searches recursively, so nested widgets get the name too; widgets the player
    // adds after this call get none.
    for (QWidget* part : host.findChildren<QWidget*>()) {
        part->setAccessibleName(name);
        part->setAccessibleDescription(
            QCoreApplication::translate("Tunelark", "空格键播放或暂停，左右方向键后退或前进"));
    }
}

}  // namespace tunelark
