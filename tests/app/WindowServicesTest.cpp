/*
 * Two integration tests of the window's services. The first hosts the MV and song players where
 * the window hosts them, plays local media from test::MediaServer, and checks that starting either
 * player pauses the other. The second adds a SQLite trigger to DownloadStore's default file so
 * every insert fails, then checks that Add returns a Failure and that the Ui gets exactly one
 * message. Both finish by calling the state's Shutdown with a 3-second limit.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTest>

#include "app/MainWindow.h"
#include "app/Ui.h"
#include "app/WindowParts.h"
#include "app/WindowServices.h"
#include "player/MediaState.h"
#include "tests/app/RecordingUi.h"
#include "tests/player/MediaServer.h"

namespace tunelark {
namespace {

// Upper bound for each qWaitFor poll; a met condition returns at once, so the full wait is only
// spent when a check fails.
constexpr int kWaitMs = 10000;

// The players need no dialog.
class NoDialogs final : public Ui {
public:
    void ShowMessage(MessageIcon, const QString&, const QString&) override {}
    // No folder is ever chosen, and every other Ui call does nothing.
    std::optional<QString> ChooseFolder(const QString&, const QString&) override { return {}; }
    void SetClipboard(const QString&) override {}
    void OpenUrl(const QUrl&) override {}
};

// Polls the player's play state while processing events; gives false if the state does not match
// within kWaitMs.
bool WaitForPlayState(const PlayerControl& player, std::int32_t state) {
    return QTest::qWaitFor([&] { return player.Control().playState() == state; }, kWaitMs);
}

// Headless players (offscreen) on local media, hosted where the window hosts them.
TEST(WindowServices, TheStartingPlayerPausesTheOtherSoTwoNeverSoundAtOnce) {
    // The media server is shared, and the ASSERT stops the test with the server's own problem text
    // when it is not ready.
    test::MediaServer& media = test::MediaServer::Shared();
    ASSERT_TRUE(media.Ready()) << media.Problem();
    ProcessState state;
    NoDialogs ui;
    MainWindow window(state.results, state.qualities, state.downloads);
    WindowServices services(window, state, ui);
    (void)state.mvPlayer.Create(window.Mv().mvPlayer, 1, 9, 485, 240);
    (void)state.songPlayer.Create(window.Main().songPlayer, 2, 8, 245, 104);

    services.PlaySong(media.Url("clip.mp3"), {});
    ASSERT_TRUE(WaitForPlayState(state.songPlayer, kPlayPlaying));

    services.PlayMv(media.Url("clip.mp4"), {});
    ASSERT_TRUE(WaitForPlayState(state.mvPlayer, kPlayPlaying));
    // After the MV starts, the song player must reach paused on its own; the next step reverses
    // the roles.
    EXPECT_TRUE(WaitForPlayState(state.songPlayer, kPlayPaused));

    services.PlaySong(media.Url("clip.mp3"), {});
    ASSERT_TRUE(WaitForPlayState(state.songPlayer, kPlayPlaying));
    EXPECT_TRUE(WaitForPlayState(state.mvPlayer, kPlayPaused));

    // Shutdown must finish within 3 seconds, so a player that hangs on close fails the test.
    EXPECT_TRUE(state.Shutdown(std::chrono::seconds(3)));
}

// A list that refuses a write while the window runs (a trigger of the test's stands for a full
// disk): the downloads are not started, and the window says the cause once.
TEST(WindowServices, AListWriteThatFailsIsSaidOnce) {
    test::RecordingUi ui;
    WindowParts parts(ui);
    // Opens the same file the store uses and runs one statement. It closes even when open failed,
    // since sqlite3_open can hand back a handle on failure and sqlite3_close accepts a null one.
    const auto exec = [](const char* sql) {
        sqlite3* db = nullptr;
        const bool opened = sqlite3_open(DownloadStore::DefaultFile().c_str(), &db) == SQLITE_OK &&
                            sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return opened;
    };
    ASSERT_TRUE(
        exec("CREATE TRIGGER refuse BEFORE INSERT ON downloads "
             "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    DownloadEntry entry;
    entry.target = "/nonexistent/song.mp3";
    entry.address = "http://127.0.0.1:9/song.mp3";
    // Add returns a variant, so this is true only for a Failure whose reason contains "cannot be
    // written".
    const auto refused = [&] {
        const auto added = parts.State().downloads.Add(entry);
        const auto* failure = std::get_if<Failure>(&added);
        return failure && failure->reason.find("cannot be written") != std::string::npos;
    };
    EXPECT_TRUE(refused());
    // A different target makes the second Add a new entry rather than a repeat of the first.
    entry.target = "/nonexistent/other.mp3";
    EXPECT_TRUE(refused());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.messages.empty(); }, kWaitMs));
    QTest::qWait(2500);  // the next check finds nothing new to say
    // Dropped before the ASSERT below, so an early return on failure cannot leave the shared file
    // refusing inserts for later tests.
    EXPECT_TRUE(exec("DROP TRIGGER refuse"));
    // Two refused writes with the same cause must produce one message, and it must carry SQLite's
    // error text from the trigger.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "下载管理");
    EXPECT_TRUE(ui.messages[0].text.contains("refused by the test"))
        << ui.messages[0].text.toStdString();
    EXPECT_TRUE(parts.State().Shutdown(std::chrono::seconds(3)));
}

}  // namespace
}  // namespace tunelark
