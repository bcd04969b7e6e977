/*
 * Connects the main window's buttons, menus, mode drop-down and links to handlers. The object is a
 * child of the window in Qt's object tree. Simple commands (folder chooser, opening folders and
 * pages, the thank-you note) are done here through Ui. Searches, playback and downloads go to
 * CatalogCommands, with the keyword and folder read fresh from the page by Inputs. Every download
 * first passes HasFolder, which warns and stops on an empty folder field. ModeOf maps the
 * drop-down index to a SearchMode, so an index matching neither mode makes search, mode switching
 * and the results menu do nothing.
 */
#include "app/WindowCommands.h"

#include <optional>

#include "app/Links.h"
#include "app/SettingsDialog.h"
#include "catalog/CatalogSearch.h"
#include "player/QtText.h"

namespace tunelark {
namespace {

// The mode the drop-down's selected index stands for; nothing for no selection.
std::optional<SearchMode> ModeOf(int index) {
    // The index is compared with the enum's integer values, so the drop-down's items must follow
    // the enum's order; -1 (no selection) or any other index gives nothing.
    if (index == static_cast<int>(SearchMode::Music)) return SearchMode::Music;
    if (index == static_cast<int>(SearchMode::Mv)) return SearchMode::Mv;
    return std::nullopt;
}

// Maps the folder text through the current settings' path mapping, read from Settings() on every
// call, to a path on this machine.
QString HostFolder(const QString& folder) {
    return QString::fromStdString(Settings().Paths().HostPath(ToText(folder)).string());
}

}  // namespace

WindowCommands::WindowCommands(MainWindow& window, Ui& ui, CatalogCommands& catalog)
    : QObject(&window), window_(window), main_(window.Main()), ui_(ui), catalog_(catalog) {
    ConnectMainPage();
    ConnectMenus();
    ConnectOtherPages();
}

void WindowCommands::ConnectMainPage() {
    connect(main_.search, &QPushButton::clicked, this, &WindowCommands::Search);
    connect(main_.keyword, &QLineEdit::returnPressed, this, &WindowCommands::Search);
    // The new index goes into SwitchMode, which shows the song player for Music or the quality box
    // for Mv.
    connect(main_.mode, &QComboBox::currentIndexChanged, this, &WindowCommands::SwitchMode);
    connect(main_.results, &ReportList::MenuRequested, this, &WindowCommands::ShowResultsMenu);
    connect(main_.qualities, &ReportList::MenuRequested, this, &WindowCommands::ShowQualitiesMenu);
    connect(main_.open, &QPushButton::clicked, this, &WindowCommands::OpenFolder);
    connect(main_.reset, &QPushButton::clicked, this, &WindowCommands::ChooseFolder);
}

void WindowCommands::ConnectMenus() {
    connect(main_.listenOnline, &QAction::triggered, this, [this] { catalog_.ListenToSelected(); });
    connect(main_.downloadSong, &QAction::triggered, this, &WindowCommands::DownloadSong);
    connect(main_.resolveMv, &QAction::triggered, this, [this] { catalog_.ResolveSelectedMv(); });
    connect(main_.downloadMv, &QAction::triggered, this, &WindowCommands::DownloadMv);
    // Every result row is downloaded as a song; the quality is empty because songs have none.
    connect(main_.downloadAllSongs, &QAction::triggered, this,
            [this] { DownloadRows(SearchMode::Music, CatalogCommands::RowChoice::All, {}); });
    // The triggered submenu action's visible text is passed on as the quality.
    connect(main_.downloadMvRows, &QMenu::triggered, this, [this](QAction* quality) {
        DownloadRows(SearchMode::Mv, CatalogCommands::RowChoice::Selected, quality->text());
    });
    connect(main_.downloadAllMvs, &QMenu::triggered, this, [this](QAction* quality) {
        DownloadRows(SearchMode::Mv, CatalogCommands::RowChoice::All, quality->text());
    });
    connect(main_.previewMv, &QAction::triggered, this, [this] { catalog_.PreviewMv(); });
    connect(main_.copyAddress, &QAction::triggered, this, [this] { catalog_.CopyMvAddress(); });
}

void WindowCommands::ConnectOtherPages() {
    connect(window_.Mv().fullScreen, &QPushButton::clicked, this,
            [this] { catalog_.FullScreen(); });
    connect(window_.Mv().homePage, &QPushButton::clicked, this, [this] { OpenPage(kHomePage); });
    // The dialog is modal and local: exec blocks until it closes, and the dialog is destroyed when
    // the lambda returns.
    connect(window_.Downloads().settings, &QPushButton::clicked, this, [this] {
        SettingsDialog dialog(&window_);
        (void)dialog.exec();
    });
    const AboutPage& about = window_.About();
    connect(about.picture, &ClickLabel::LeftPressed, this, &WindowCommands::Thank);
    connect(about.communityLink, &ClickLabel::LeftPressed, this,
            [this] { OpenPage(kCommunityPage); });
    connect(about.forumLink, &ClickLabel::LeftPressed, this, [this] { OpenPage(kForumPage); });
    connect(about.feedbackLink, &ClickLabel::LeftPressed, this,
            [this] { OpenPage(kFeedbackPage); });
}

void WindowCommands::Search() {
    // Only the result list is emptied; the qualities of earlier MVs stay.
    main_.results->Model().Store().Clear();
    // With no mode selected, the result list is still cleared but nothing is searched.
    const auto mode = ModeOf(main_.mode->currentIndex());
    if (mode == SearchMode::Music) catalog_.SearchMusic(Inputs());
    if (mode == SearchMode::Mv) catalog_.SearchMv(Inputs());
}

void WindowCommands::SwitchMode(int index) {
    const auto mode = ModeOf(index);
    if (!mode) return;
    main_.songPlayer->setVisible(mode == SearchMode::Music);
    main_.qualityBox->setVisible(mode == SearchMode::Mv);
}

void WindowCommands::ShowResultsMenu() {
    const auto mode = ModeOf(main_.mode->currentIndex());
    // The multi-row MV download submenu is shown only when two or more rows are selected, and this
    // is set before either menu pops up.
    main_.downloadMvRows->menuAction()->setVisible(SeveralSelected());
    const QPoint place = main_.results->MenuPlace();
    if (mode == SearchMode::Music) main_.songMenu->popup(place);
    if (mode == SearchMode::Mv) main_.mvMenu->popup(place);
}

void WindowCommands::ShowQualitiesMenu() {
    main_.qualityMenu->popup(main_.qualities->MenuPlace());
}

void WindowCommands::DownloadSong() {
    // With two or more rows selected, the song download becomes a batch of those rows, and
    // DownloadRows checks the folder. With zero or one row selected, it downloads the current song
    // after its own folder check.
    if (SeveralSelected()) {
        DownloadRows(SearchMode::Music, CatalogCommands::RowChoice::Selected, {});
    } else if (HasFolder()) {
        catalog_.DownloadSong(Inputs());
    }
}

void WindowCommands::DownloadRows(SearchMode mode, CatalogCommands::RowChoice rows,
                                  const QString& quality) {
    if (!HasFolder()) return;
    // Settings are read once, so the interval, concurrency, playlist flag and paths given to the
    // batch all come from one snapshot.
    const ServiceSettings settings = Settings();
    catalog_.DownloadRows(Inputs(), mode, rows, ToText(quality),
                          {.resolveInterval = settings.resolveInterval,
                           .resolvesAtOnce = settings.maxActive,
                           .playlist = settings.playlist,
                           .paths = settings.Paths()});
}

bool WindowCommands::SeveralSelected() const {
    // Counts selected whole rows: 2 or more counts as several, 0 or 1 does not.
    return main_.results->selectionModel()->selectedRows().size() > 1;
}

// The MV download checks the folder as the song download does: without one the file would
// land in the root folder.
void WindowCommands::DownloadMv() {
    if (HasFolder()) catalog_.DownloadMv(Inputs());
}

void WindowCommands::OpenFolder() {
    const QString folder = main_.folder->text();
    if (folder.isEmpty()) return;
    // The typed folder is translated to the host path and handed to the desktop as a file URL,
    // which opens it in the file browser.
    ui_.OpenUrl(QUrl::fromLocalFile(HostFolder(folder)));
}

void WindowCommands::ChooseFolder() {
    const QString current = main_.folder->text();
    // An empty field starts the chooser with no folder. The chosen path is stored exactly as the
    // chooser returns it, without being mapped back.
    const QString start = current.isEmpty() ? QString() : HostFolder(current);
    // A cancel keeps the folder that was there.
    if (const auto chosen = ui_.ChooseFolder(tr("下载目录"), start)) {
        main_.folder->setText(*chosen);
    }
}

void WindowCommands::OpenPage(const char* address) {
    // The address is taken as UTF-8 and parsed in QUrl's default tolerant mode.
    ui_.OpenUrl(QUrl(QString::fromUtf8(address)));
}

void WindowCommands::Thank() {
    ui_.ShowMessage(MessageIcon::Information, tr("感谢支持"),
                    tr("如果觉得软件好用，麻烦帮我分享给好友吧，Tunelark（包括付费音乐）"
                       "免费下载吆！"));
}

CommandInputs WindowCommands::Inputs() const {
    // Read from the widgets at call time, so each command sees the keyword and folder as they are
    // typed at that moment.
    return {.keyword = ToText(main_.keyword->text()), .folder = ToText(main_.folder->text())};
}

bool WindowCommands::HasFolder() {
    // Only a completely empty text counts: a folder of spaces is the user's choice.
    if (!main_.folder->text().isEmpty()) return true;
    ui_.ShowMessage(MessageIcon::Error, tr("错误提示"), tr("请先设置下载目录！"));
    return false;
}

}  // namespace tunelark
