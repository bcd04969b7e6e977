/*
 * Checks the English user interface: which environment variables select it, and that the core's
 * status texts and notes are shown in English only once the translation is installed. Under
 * English, no CJK text may remain in the main window or the settings dialog, and button and label
 * captions must fit their controls in both languages. EnglishInstalled sets LANGUAGE and installs
 * the translator for one scope, then restores both. ShownTexts and Overflowing walk a widget tree
 * to gather the texts checked.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTranslator>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/MainWindow.h"
#include "app/RowTableModel.h"
#include "app/SettingsDialog.h"
#include "app/Translation.h"
#include "tests/app/TestWindow.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

EnvironmentReader FakeEnvironment(std::map<std::string, std::string> variables) {
    // A missing variable reads as an empty string, the same as one set but empty.
    return [variables = std::move(variables)](const char* name) {
        const auto found = variables.find(name);
        return found == variables.end() ? std::string() : found->second;
    };
}

TEST(EnglishTest, FollowsTheFirstSetLanguageVariable) {
    struct Case {
        std::map<std::string, std::string> environment;
        bool english;
    };
    // Traced: LANGUAGE wins over LC_ALL, LC_ALL over LC_MESSAGES, LC_MESSAGES over LANG. Only
    // LANGUAGE's first entry counts (zh_CN:en is not English), an empty LANGUAGE passes to LANG,
    // and C or POSIX are not English.
    const Case cases[] = {
        {{}, false},
        {{{"LANG", "C"}}, false},
        {{{"LANG", "POSIX"}}, false},
        {{{"LANG", "zh_CN.UTF-8"}}, false},
        {{{"LANG", "en_US.UTF-8"}}, true},
        {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, true},
        {{{"LC_ALL", "zh_TW.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, false},
        {{{"LANGUAGE", "en"}, {"LC_ALL", "zh_CN.UTF-8"}}, true},
        {{{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US.UTF-8"}}, false},
        {{{"LANGUAGE", "en_AU:zh_CN"}}, true},
        {{{"LANGUAGE", ""}, {"LANG", "zh_CN.UTF-8"}}, false},
    };
    for (const Case& c : cases) {
        // On failure the message shows the language UiLanguage chose for the same environment.
        EXPECT_EQ(WantsEnglish(FakeEnvironment(c.environment)), c.english)
            << UiLanguage(FakeEnvironment(c.environment));
    }
}

bool HasCjk(const QString& text) {
    static const QRegularExpression cjk(
        QStringLiteral("[\\x{3000}-\\x{303F}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    return text.contains(cjk);
}

// The built-in English installed as an English desktop would have it, for one test.
class EnglishInstalled final {
public:
    EnglishInstalled() {
        // The previous LANGUAGE, or its absence, is kept so the destructor can restore exactly
        // that state.
        const char* old = std::getenv("LANGUAGE");
        if (old) saved_ = old;
        setenv("LANGUAGE", "en_US", 1);
        // May give null; Installed() reports that, and the destructor then only restores the
        // variable.
        translator_ = InstallTranslation(*qApp);
    }
    ~EnglishInstalled() {
        // Removed from the application before deletion, so the application never keeps a pointer
        // to a deleted translator.
        if (translator_) QCoreApplication::removeTranslator(translator_);
        delete translator_;
        if (saved_) {
            setenv("LANGUAGE", saved_->c_str(), 1);
        } else {
            unsetenv("LANGUAGE");
        }
    }
    EnglishInstalled(const EnglishInstalled&) = delete;
    EnglishInstalled& operator=(const EnglishInstalled&) = delete;
    [[nodiscard]] bool Installed() const { return translator_ != nullptr; }

private:
    std::optional<std::string> saved_;
    QTranslator* translator_ = nullptr;
};

TEST(EnglishTest, StatusTextsOfTheCoreAreShownInTheWindowsLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"下载中51%", "Downloading 51%"},
        {"下载中0%", "Downloading 0%"},
        {"下载完成", "Downloaded"},
        {"下载失败，请重试！", "Download failed, please try again!"},
        {"排队中", "Queued"},
        {"解析完成", "Addresses found"},
        {"已存在，跳过", "Already here, skipped"},
        {"请求过多，放慢中", "Too many requests, slowing down"},
        {"解析成功，播放中", "Found, playing"},
        {"已暂停", "Paused"},
        // Not a status: a title or a part of one stays as it is.
        {"下载中51%吧", "下载中51%吧"},
        {"凉凉", "凉凉"},
    };
    for (const auto& [source, shown] : cases) {
        // Without the translator each text is returned unchanged.
        EXPECT_EQ(ShownStatus(QString::fromUtf8(source)), QString::fromUtf8(source));
    }
    const QString notes = QStringLiteral("标称1080p，实际720p; 可能由低码率转码");
    EXPECT_EQ(ShownNotes(notes), notes);
    const EnglishInstalled english;
    ASSERT_TRUE(english.Installed());
    // With it, each status is translated. The last two cases show that a text only starting with a
    // status, or not a status at all, stays as it is.
    for (const auto& [source, shown] : cases) {
        EXPECT_EQ(ShownStatus(QString::fromUtf8(source)), QString::fromUtf8(shown)) << source;
    }
    EXPECT_EQ(
        ShownNotes(notes),
        QStringLiteral("labelled 1080p, actually 720p; maybe transcoded from a lower bitrate"));
    EXPECT_EQ(ShownNotes(QStringLiteral("other")), QStringLiteral("other"));
    // A result row as the core writes it: only its status cell is read in English.
    RowStore rows(2);
    // Cells are stored as GBK bytes, as the core writes them. Both columns hold the same status,
    // yet only column 1, the status column, is translated.
    const int32_t row = rows.Append(Utf8ToGbk("下载中51%"));
    rows.SetCell(row, 1, Utf8ToGbk("下载中51%"));
    const RowTableModel model(rows, {QStringLiteral("标题"), QStringLiteral("状态")});
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(),
              QStringLiteral("下载中51%"));
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(),
              QStringLiteral("Downloading 51%"));
}

// Every text a user sees or hears of `root`: titles, labels, buttons, tabs, drop-down items,
// menu items, column headers and accessible names. Text fields hold the user's words, not ours.
QStringList ShownTexts(QWidget& root) {
    // Empty accessible names or tooltips are collected too; they contain no CJK, so they pass.
    QStringList texts{root.windowTitle()};
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        texts << widget->accessibleName() << widget->accessibleDescription() << widget->toolTip();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) texts << group->title();
        if (auto* menu = qobject_cast<QMenu*>(widget)) texts << menu->title();
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        }
        if (auto* box = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        }
        // Column headers are read from the model of any item view that has one.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            for (int i = 0; i < view->model()->columnCount(); ++i) {
                texts << view->model()->headerData(i, Qt::Horizontal).toString();
            }
        }
        for (QAction* action : widget->actions()) texts << action->text();
    }
    return texts;
}

TEST(EnglishTest, WindowAndSettingsShowNoChineseUnderEnglish) {
    const EnglishInstalled english;
    ASSERT_TRUE(english.Installed());
    test::TestWindow parts;
    SettingsDialog settings;
    for (QWidget* root : {static_cast<QWidget*>(&parts.window), static_cast<QWidget*>(&settings)}) {
        const QStringList texts = ShownTexts(*root);
        // More than 50 texts shows that the walk really reached the controls, not an empty tree
        // that passes trivially.
        EXPECT_GT(texts.size(), 50);
        for (const QString& text : texts) EXPECT_FALSE(HasCjk(text)) << text.toStdString();
    }
    EXPECT_EQ(parts.window.Main().search->text(), "Search");
    EXPECT_EQ(parts.window.Main().downloadAllSongs->text(), "Download all");
    EXPECT_EQ(parts.window.Main().downloadMvRows->title(), "Download MV");
}

// The room a control gives its caption, after the style's frame and padding.
int CaptionRoom(QWidget* widget) {
    auto* button = qobject_cast<QPushButton*>(widget);
    // A label has no frame or padding, so its whole width is its room.
    if (!button) return widget->width();
    QStyleOptionButton option;
    option.initFrom(button);
    // The contents rectangle is the button's area minus the style's frame and padding.
    return widget->style()->subElementRect(QStyle::SE_PushButtonContents, &option, widget).width();
}

// The captions of the main window's buttons and labels that are wider than their room.
// (The drop-down's items are short words of the same width in both languages.)
QString Overflowing(QWidget& window, int& captions) {
    QStringList overflowing;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        QString text;
        if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
        if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
        if (text.isEmpty()) continue;
        // Counted so the test can require more than 8 captions and not pass on an empty window.
        ++captions;
        const int wide = QFontMetrics(widget->font()).horizontalAdvance(text);
        if (wide > CaptionRoom(widget)) {
            overflowing
                << QStringLiteral("%1 (%2 > %3)").arg(text).arg(wide).arg(CaptionRoom(widget));
        }
    }
    return overflowing.join(QStringLiteral(", "));
}

// The main window keeps its fixed places in English: a caption that fits in Chinese must fit
// in English too.
TEST(EnglishTest, CaptionsFitTheWindowsControlsInBothLanguages) {
    for (const bool inEnglish : {false, true}) {
        std::optional<EnglishInstalled> english;
        // Installed only in the second round. The window is built after it and destroyed before
        // it, so the translator is removed only after the window is gone.
        if (inEnglish) english.emplace();
        test::TestWindow parts;
        int captions = 0;
        const QString overflowing = Overflowing(parts.window, captions);
        EXPECT_TRUE(overflowing.isEmpty()) << inEnglish << ": " << overflowing.toStdString();
        EXPECT_GT(captions, 8);
    }
}

}  // namespace
}  // namespace tunelark
