#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "app/Startup.h"
#include "app/WindowParts.h"
#include "catalog/Rows.h"
#include "platform/ServiceConfig.h"
#include "tests/app/RecordingUi.h"
#include "tests/app/SilentAddressServices.h"
#include "tests/media/Mp3Bytes.h"
#include "tests/platform/LoopbackServer.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Long enough that no slow download can end while the test runs (about 40 s each), though its
// first parts come at once so that the close finds them on disk.
constexpr size_t kSlowSize = 8 << 20;
constexpr size_t kSlowFrom = (1 << 20) + (1 << 18);
constexpr size_t kQuickSize = 300'000;
// The program's own grace for its workers at exit.
constexpr auto kWorkerGrace = 3s;
// Generous: the exit waits for the workers, then stops every job and joins its threads.
constexpr auto kExitBound = 10s;
constexpr int kEventLoopTimedOut = 99;
// Far below the web request's own 30 s time-out: the close cut the request short.
constexpr auto kHeldExitBound = 5s;

// One for the whole binary: the program reads its service addresses once.
test::SilentAddressServices& Silent() {
    static test::SilentAddressServices services;
    return services;
}

// Songs whose bytes differ per offset: a quick one, and a slow one served in trickles past
// kSlowFrom.
const std::string& QuickBytes() {
    static const std::string bytes =
        test::Mp3Frames(kQuickSize, [](size_t i) { return static_cast<char>(i * 31 % 251); });
    return bytes;
}

const std::string& SlowBytes() {
    static const std::string bytes =
        test::Mp3Frames(kSlowSize, [](size_t i) { return static_cast<char>(i * 7 % 251); });
    return bytes;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The files in a folder by name, with their contents.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadAll(entry.path());
    }
    return files;
}

// The window as the program composes it, with the start-up it runs, over a loopback server
// whose /slow/ files trickle in a few KiB at a time (honouring ranges) and whose /quick.mp3
// arrives at once.
class WindowExit : public testing::Test {
protected:
    WindowExit() {
        setenv("TUNELARK_DRIVE_ROOT", drive_.path().toUtf8().constData(), 1);
        // All six downloads of the first test run at once.
        setenv("TUNELARK_MAX_ACTIVE", "8", 1);
        server_.Routes().Get("/probe", [](const httplib::Request&, httplib::Response& reply) {
            reply.set_content("ok", "text/plain");
        });
        server_.Routes().Get("/quick.mp3", [](const httplib::Request&, httplib::Response& reply) {
            reply.set_content(QuickBytes(), "audio/mpeg");
        });
        server_.Routes().Get(R"(/slow/.+)",
                             [this](const httplib::Request&, httplib::Response& reply) {
                                 reply.set_header("ETag", "\"slow\"");
                                 reply.set_content_provider(
                                     SlowBytes().size(), "application/octet-stream",
                                     [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                         if (offset >= kSlowFrom && slow_)
                                             std::this_thread::sleep_for(20ms);
                                         const size_t size = std::min<size_t>(length, 4096);
                                         slowSent_ += static_cast<int64_t>(size);
                                         return sink.write(SlowBytes().data() + offset, size);
                                     });
                             });
        server_.Start();
        setenv("TUNELARK_MV_BASE", Silent().Base().c_str(), 1);
        (void)ReloadSettings();
        OpenWindow();
    }

    // The program's start: its parts, the update check, the start-up checks.
    void OpenWindow() {
        parts_ = std::make_unique<WindowParts>(ui_);
        update_ = std::make_unique<UpdateFlow>(
            ui_, State().workers, [] { QCoreApplication::exit(1); },
            [](std::stop_token) { return Utf8ToGbk("【最新版本号】") + kProgramVersion + "&"; });
        startup_ =
            std::make_unique<Startup>(*qApp, State(), Window(), ui_, *update_,
                                      StartupSettings{.probeUrl = server_.Url("/probe"),
                                                      .probeTimeout = 5s,
                                                      .defaultFolder = DefaultDownloadFolder(),
                                                      .paths = Settings().Paths()});
    }

    ProcessState& State() { return parts_->State(); }
    MainWindow& Window() { return parts_->Window(); }
    MainPage& Main() { return Window().Main(); }
    fs::path Folder() const { return fs::path(drive_.path().toStdString()) / "音乐下载地址"; }

    int32_t AddSong(const std::string& artist, const std::string& path) {
        const int32_t row = State().results.Append(std::to_string(State().results.RowCount() + 1));
        State().results.SetCell(row, SongColumn::kArtist, Utf8ToGbk(artist));
        State().results.SetCell(row, SongColumn::kAddress, server_.Url(path));
        return row;
    }
    int32_t AddQuality(const std::string& label, const std::string& path) {
        const int32_t row = State().qualities.Append(Utf8ToGbk(label));
        State().qualities.SetCell(row, MvQualityColumn::kAddress, server_.Url(path));
        return row;
    }
    // Selects a row in the list's view, as a click does, and picks a menu item.
    static void Pick(ReportList* list, int32_t row, QAction* item) {
        list->Model().Flush();
        list->selectionModel()->select(
            list->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        item->trigger();
    }
    // The status the window shows for a row.
    static std::string Shown(ReportList* list, int32_t row, int column) {
        list->Model().Flush();
        return list->model()->index(row, column).data().toString().toStdString();
    }

    // The user closes the window; the event loop ends as the program's does, with its status.
    int CloseWindow() {
        QTimer::singleShot(0, &Window(), [this] { Window().close(); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout,
                         [] { QCoreApplication::exit(kEventLoopTimedOut); });
        guard.start(20s);
        return QApplication::exec();
    }

    // Picks a command whose address request the server never answers, waits until the request
    // is out, closes the window and returns how long the program took from there to its end.
    std::chrono::milliseconds CloseDuringSilentRequest(ReportList* list, int32_t row,
                                                       QAction* command) {
        const int before = Silent().Requests();
        Pick(list, row, command);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Silent().Requests() > before; }, 10'000));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CloseWindow(), 0);
        Exit();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }

    // The program's end after its event loop: the workers, then (only if they ended) the
    // objects in reverse order of their making, the catalogue with its downloads first.
    void Exit() {
        ASSERT_TRUE(State().Shutdown(kWorkerGrace));
        startup_.reset();
        update_.reset();
        parts_.reset();
    }

    QTemporaryDir drive_;
    test::LoopbackServer server_;
    test::RecordingUi ui_;
    std::unique_ptr<WindowParts> parts_;
    std::unique_ptr<UpdateFlow> update_;
    std::unique_ptr<Startup> startup_;
    std::atomic<bool> slow_{true};
    std::atomic<int64_t> slowSent_{0};
};

TEST_F(WindowExit, ClosingTheWindowWhileSongsAndMvsDownloadEndsCleanly) {
    ASSERT_TRUE(startup_->OnWindowCreated());
    Window().show();
    Main().keyword->setText("凉凉");
    // An earlier file of the name one of the unfinished downloads would take.
    const fs::path earlier = Folder() / "歌手二《凉凉》.MP3";
    std::ofstream(earlier, std::ios::binary) << "an earlier song";

    const std::vector<int32_t> slowSongs = {AddSong("歌手一", "/slow/1.mp3"),
                                            AddSong("歌手二", "/slow/2.mp3"),
                                            AddSong("歌手三", "/slow/3.mp3")};
    const int32_t quickSong = AddSong("歌手四", "/quick.mp3");
    const std::vector<int32_t> slowMvs = {AddQuality("高清", "/slow/4.mp4"),
                                          AddQuality("超清", "/slow/5.mp4")};
    for (const int32_t row : slowSongs) Pick(Main().results, row, Main().downloadSong);
    Pick(Main().results, quickSong, Main().downloadSong);
    for (const int32_t row : slowMvs) Pick(Main().qualities, row, Main().downloadMv);

    const auto downloading = [this](ReportList* list, int32_t row, int column) {
        return Shown(list, row, column).starts_with("下载中");
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bool all = Shown(Main().results, quickSong, SongColumn::kStatus) == "下载完成";
            for (const int32_t row : slowSongs)
                all = all && downloading(Main().results, row, SongColumn::kStatus);
            for (const int32_t row : slowMvs)
                all = all && downloading(Main().qualities, row, MvQualityColumn::kStatus);
            return all;
        },
        20'000))
        << "the downloads did not all get under way";
    EXPECT_EQ(ui_.messages.size(), 0u);
    // Their first part is on disk and claimed.
    const auto records = [this] {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            count += entry.path().filename().string().ends_with(".part.record") ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return records() == slowSongs.size() + slowMvs.size(); }, 20'000));

    EXPECT_EQ(CloseWindow(), 0);
    EXPECT_FALSE(Window().isVisible());

    const auto start = std::chrono::steady_clock::now();
    const DownloadStore::Opened list = DownloadStore::Open(DownloadStore::DefaultFile());
    Exit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kExitBound);

    // The finished song and the untouched earlier file; no unfinished download under its final
    // name, but each kept beside it (its temporary file and part record) for the next start.
    const std::map<std::string, std::string> expected = {{"歌手二《凉凉》.MP3", "an earlier song"},
                                                         {"歌手四《凉凉》.MP3", QuickBytes()}};
    const auto found = FolderContents(Folder());
    EXPECT_EQ(found.size(), expected.size() + 2 * (slowSongs.size() + slowMvs.size()));
    for (const auto& [name, bytes] : found) {
        const auto wanted = expected.find(name);
        const bool kept = name.ends_with(".part") || name.ends_with(".part.record");
        EXPECT_TRUE(kept || (wanted != expected.end() && wanted->second == test::AfterId3v2(bytes)))
            << name;
    }
    int open = 0;
    for (const DownloadEntry& entry : list.store->All()) {
        if (!IsOpen(entry.state)) continue;
        ++open;
        EXPECT_EQ(entry.owner.pid, 0) << "the closed window holds it no more";
    }
    EXPECT_EQ(open, 5);

    // Started again, 立即下载 on the same row continues from the kept bytes.
    slow_ = false;
    const int64_t sentBefore = slowSent_;
    OpenWindow();
    ASSERT_TRUE(startup_->OnWindowCreated());
    Window().show();
    Main().keyword->setText("凉凉");
    const int32_t again = AddSong("歌手一", "/slow/1.mp3");
    Pick(Main().results, again, Main().downloadSong);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Shown(Main().results, again, SongColumn::kStatus) == "下载完成"; }, 20'000));
    EXPECT_TRUE(test::AfterId3v2(ReadAll(Folder() / "歌手一《凉凉》.MP3")) == SlowBytes());
    // The probe's one byte and the parts not kept: the kept part was not asked for again.
    EXPECT_LE(slowSent_ - sentBefore, static_cast<int64_t>(SlowBytes().size() - (1 << 20) + 1));
    EXPECT_FALSE(fs::exists(Folder() / "歌手一《凉凉》.MP3.part.record"));
    EXPECT_EQ(CloseWindow(), 0);
    Exit();
}

// "在线试听" and "解析下载地址" wait on a worker: the window stays usable meanwhile, and its close
// ends the wait at once.
TEST_F(WindowExit, ClosingTheWindowEndsAListenThatGetsNoAnswer) {
    ASSERT_TRUE(startup_->OnWindowCreated());
    Window().show();
    const int32_t song = State().results.Append("1");
    State().results.SetCell(song, SongColumn::kPageLink, Silent().Base() + "/tool/song/?kwid=7");
    const auto took = CloseDuringSilentRequest(Main().results, song, Main().listenOnline);
    std::printf("closed during a silent listen: the program ended %lld ms later\n",
                static_cast<long long>(took.count()));
    EXPECT_LT(took, kHeldExitBound);
}

TEST_F(WindowExit, ClosingTheWindowEndsAnMvResolveThatGetsNoAnswer) {
    ASSERT_TRUE(startup_->OnWindowCreated());
    Window().show();
    Main().mode->setCurrentIndex(1);
    const int32_t mv = State().results.Append("1");
    State().results.SetCell(mv, SongColumn::kPageLink, Silent().Base() + "/mv/?id=9");
    const int32_t song = State().results.Append("2");
    State().results.SetCell(song, SongColumn::kPageLink, Silent().Base() + "/tool/song/?kwid=8");
    const int before = Silent().Requests();
    Pick(Main().results, mv, Main().resolveMv);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Silent().Requests() > before; }, 10'000));
    // Meanwhile the window answers: the mode switches back and another command starts.
    Main().mode->setCurrentIndex(0);
    EXPECT_TRUE(Main().songPlayer->isVisibleTo(&Window()));
    const auto took = CloseDuringSilentRequest(Main().results, song, Main().listenOnline);
    std::printf("closed during a silent MV resolve and listen: the program ended %lld ms later\n",
                static_cast<long long>(took.count()));
    EXPECT_LT(took, kHeldExitBound);
}

}  // namespace
}  // namespace tunelark
