/*
 * Builds the about page: two badge pictures and a text label that act as links, each with a
 * tooltip, and a group box that holds the about card picture.
 */
#include "app/AboutPage.h"

#include "app/Controls.h"
#include "app/Pictures.h"

namespace tunelark {

AboutPage::AboutPage() {
    setObjectName(QStringLiteral("关于软件"));
    communityLink =
        MakePicture(this, "图片框10", {60, 60, 64, 64}, DrawBadge({64, 64}, Badge::Community));
    communityLink->setToolTip(tr("Tunelark 社区"));
    forumLink = MakePicture(this, "图片框5", {170, 60, 64, 64}, DrawBadge({64, 64}, Badge::Forum));
    forumLink->setToolTip(tr("Tunelark 论坛"));
    feedbackLink =
        MakeLabel(this, "透明标签12", {40, 160, 300, 24}, tr("意见反馈：告诉我们你想要的新功能"));
    feedbackLink->setToolTip(tr("Tunelark 意见反馈"));

    QGroupBox* box = MakeGroup(this, "分组框6", {400, 24, 280, 232}, {});
    picture = MakePicture(box, "图片框2", {33, 17, 216, 206}, DrawAboutCard({216, 206}));
    // Only the card gets the hand pointer here; NameLink makes all four links reachable by Tab.
    ShowHandPointer(picture);
}

}  // namespace tunelark
