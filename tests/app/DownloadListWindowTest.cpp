// The real program under a virtual X server, driven through its menus: downloads that outlive
// the rows they came from, a kill, and the list page's commands.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/app/ChildProcess.h"
#include "tests/app/VirtualScreen.h"
#include "tests/app/X11Windows.h"
#include "tests/media/Mp3Bytes.h"
#include "tests/platform/LoopbackServer.h"

namespace tunelark {
namespace {

using test::WaitUntil;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kSongs = 6;
constexpr size_t kSize = 6 * 1024 * 1024;
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kPart = 1024 * 1024;

// The parts one after the other (GCC 12 warns wrongly of `"text" + std::string`).
template <typename... Parts>
std::string Join(const Parts&... parts) {
    std::string joined;
    (joined.append(parts), ...);
    return joined;
}

// A path as a file URL writes it: bytes outside ASCII as %XX.
std::string FileUrlPath(const fs::path& path) {
    std::string escaped;
    for (const unsigned char c : path.string()) {
        if (c < 0x80) {
            escaped += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            escaped += code;
        }
    }
    return escaped;
}

// A song of about kSize bytes whose bytes differ per song and per offset.
std::string SongBytes(int id) {
    return test::Mp3Frames(kSize, [id](size_t i) {
        return static_cast<char>((i * 31 + static_cast<size_t>(id) * 7 + i / 4093) % 251);
    });
}

// The outside services: a search with kSongs songs by the artists a1..a6, their address
// service, and their media with an ETag, fast or trickling, counting the bytes sent per song.
class SongServices final {
public:
    SongServices() {
        for (int id = 1; id <= kSongs; ++id) songs_[id] = SongBytes(id);
        auto& routes = server_.Routes();
        routes.Get("/probe", [](const httplib::Request&, httplib::Response& reply) {
            reply.set_content("ok", "text/plain");
        });
        routes.Get("/software/music/music.php", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(
                "\xA1\xBE\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE\xBA\xC5\xA1\xBF"
                "1.0.0&",
                "text/plain");
        });
        routes.Get("/r.s", [](const httplib::Request&, httplib::Response& reply) {
            std::string list;
            for (int id = 1; id <= kSongs; ++id) {
                const std::string n = std::to_string(id);
                list += Join("{'ARTIST':'a", n, "','ALIAS':'','X':'1','ALBUM':'t','MP3RID':'MP3_",
                             n, "','NAME':'song", n, "'},");
            }
            reply.set_content(Join("try {var jsondata={'abslist':[", list, "]}"), "text/plain");
        });
        routes.Get("/tool/song/ajax/api.php", [this](const httplib::Request& request,
                                                     httplib::Response& reply) {
            const std::string id = request.get_param_value("kwId");
            reply.set_content(Join(",\"hcVideoUrl\":\"", Base(), "/media/", id, ".mp3\""),
                              "text/plain");
        });
        routes.Get(R"(/media/(\d+)\.mp3)",
                   [this](const httplib::Request& request, httplib::Response& reply) {
                       const int id = std::stoi(request.matches[1]);
                       reply.set_header("ETag", Join("\"song-", std::to_string(id), "\""));
                       reply.set_content_provider(
                           songs_.at(id).size(), "audio/mpeg",
                           [this, id](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (slow_) std::this_thread::sleep_for(20ms);
                               const size_t size = std::min(length, kChunk);
                               {
                                   std::lock_guard lock(mutex_);
                                   sent_[id] += size;
                               }
                               return sink.write(songs_.at(id).data() + offset, size);
                           });
                   });
        server_.Start();
    }

    [[nodiscard]] std::string Base() const { return server_.Url(""); }
    void SetSlow(bool slow) { slow_ = slow; }
    [[nodiscard]] size_t Sent(int id) const {
        std::lock_guard lock(mutex_);
        const auto found = sent_.find(id);
        return found == sent_.end() ? 0 : found->second;
    }
    [[nodiscard]] const std::string& Song(int id) const { return songs_.at(id); }

private:
    std::map<int, std::string> songs_;
    std::atomic<bool> slow_{false};
    mutable std::mutex mutex_;
    std::map<int, size_t> sent_;
    test::LoopbackServer server_;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The states of the download list, read as another program would.
std::map<std::string, int> ListStates(const fs::path& file) {
    std::map<std::string, int> states;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT target, state FROM downloads", -1, &query, nullptr);
        while (query && sqlite3_step(query) == SQLITE_ROW) {
            const auto* target = static_cast<const char*>(sqlite3_column_blob(query, 0));
            states[std::string(target, static_cast<size_t>(sqlite3_column_bytes(query, 0)))] =
                sqlite3_column_int(query, 1);
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return states;
}

class DownloadListWindow : public testing::Test {
protected:
    void SetUp() override {
        if (!screen_.Installed()) GTEST_SKIP() << "no Xvfb or xdotool";
        ASSERT_TRUE(screen_.Ready()) << "Xvfb did not start";
        display_ = screen_.Display();
        root_ = fs::temp_directory_path() / Join("tunelark-list-", std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        // The desktop's opener, as the program finds it first in PATH: it notes what it got.
        std::ofstream(root_ / "bin" / "xdg-open")
            << "#!/bin/sh\necho \"$@\" >> " << (root_ / "opened.txt").string() << '\n';
        fs::permissions(root_ / "bin" / "xdg-open", fs::perms::owner_all);
    }
    void TearDown() override {
        app_.reset();
        std::error_code error;
        if (!root_.empty()) fs::remove_all(root_, error);
    }

    // The program's environment, with the recording opener first in PATH.
    [[nodiscard]] std::map<std::string, std::string> Environment() const {
        const char* path = std::getenv("PATH");
        auto environment = test::ProgramEnvironment(display_, services_.Base(), root_.string());
        environment["XDG_CURRENT_DESKTOP"] = "";
        environment["PATH"] = (root_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
        return environment;
    }

    void StartApp() {
        app_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{TUNELARK_APP_PATH},
                                                    Environment());
        ASSERT_TRUE(app_->Started());
        test::X11Windows windows(display_);
        ASSERT_NE(windows.WaitForWindow("TunelarkV1.0.0", 20s), 0u) << "no window appeared";
        std::this_thread::sleep_for(1s);  // the players get going
    }

    void Input(const std::vector<std::string>& arguments) const { screen_.Input(arguments); }
    void Click(int x, int y, const char* button = "1") const { screen_.Click(x, y, button); }
    // A row's menu, then its item (0-based).
    void MenuItem(int x, int y, int item) const {
        Click(x, y);
        Click(x, y, "3");
        std::this_thread::sleep_for(400ms);
        Input({"mousemove_relative", "--", "20", std::to_string(11 + 22 * item), "click", "1"});
        std::this_thread::sleep_for(200ms);
    }
    void Search() const {
        Click(640, 51);  // "搜索"
        std::this_thread::sleep_for(1500ms);
    }
    // "立即下载" on result row `row` (0-based): the second item of the row's menu.
    void DownloadRow(int row) const { MenuItem(100, 55 + 15 * row, 1); }

    [[nodiscard]] fs::path SongFile(int id) const {
        return root_ / "音乐下载地址" / Join("a", std::to_string(id), "《凉凉》.MP3");
    }
    [[nodiscard]] fs::path ListFile() const {
        return root_ / "state" / "tunelark" / "downloads.db";
    }
    // The list as text, for a failure's message.
    [[nodiscard]] std::string Listed() const {
        std::string text;
        for (const auto& [target, state] : ListStates(ListFile())) {
            text += Join(target, " ", std::to_string(state), "; ");
        }
        return text;
    }
    [[nodiscard]] int StateOf(int id) const {
        const auto states = ListStates(ListFile());
        for (const auto& [target, state] : states) {
            if (target.find(Join("a", std::to_string(id), "\xA1\xB6")) != std::string::npos) {
                return state;
            }
        }
        return -1;
    }

    SongServices services_;
    test::VirtualScreen screen_;
    std::unique_ptr<test::ChildProcess> app_;
    std::string display_;
    fs::path root_;
};

TEST_F(DownloadListWindow, DownloadsOutliveTheirRowsAndAKill) {
    constexpr int kDone = 3;
    constexpr int kRunning = 1;
    StartApp();
    Search();
    for (int row = 0; row < 4; ++row) DownloadRow(row);
    Search();  // the rows go; the downloads do not
    for (int id = 1; id <= 4; ++id) {
        ASSERT_TRUE(WaitUntil([&] { return StateOf(id) == kDone; }, 30s))
            << "song " << id << ": " << Listed();
        EXPECT_TRUE(test::AfterId3v2(ReadAll(SongFile(id))) == services_.Song(id)) << "song " << id;
    }

    // Two slow ones, the program killed half-way, started again: they go on from their bytes.
    services_.SetSlow(true);
    DownloadRow(4);
    DownloadRow(5);
    ASSERT_TRUE(WaitUntil(
        [&] { return services_.Sent(5) > 2 * kPart && services_.Sent(6) > 2 * kPart; }, 30s));
    ASSERT_EQ(StateOf(5), kRunning);
    app_.reset();  // SIGKILL
    const size_t before5 = services_.Sent(5);
    const size_t before6 = services_.Sent(6);
    // Still trickling, so that what the server counts is what reached the program: a fast
    // server would count megabytes that the socket buffers take and nobody reads.
    StartApp();
    for (int id : {5, 6}) {
        ASSERT_TRUE(WaitUntil([&] { return StateOf(id) == kDone; }, 30s)) << "song " << id;
        EXPECT_TRUE(test::AfterId3v2(ReadAll(SongFile(id))) == services_.Song(id)) << "song " << id;
        // One connection each: at most the part under way and what was in flight is fetched
        // twice.
        const size_t sent = services_.Sent(id);
        EXPECT_LE(sent, kSize + kPart + 512 * 1024)
            << "song " << id << ": " << before5 << " " << before6 << " sent before the kill";
    }

    // The list page: "打开所在文件夹" on its newest row hands the folder to the desktop.
    Click(311 - 50, 10);  // "下载管理"
    std::this_thread::sleep_for(700ms);
    MenuItem(100, 51, 3);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(root_ / "opened.txt"); }, 10s))
        << "the opener was not run";
    const std::string opened = ReadAll(root_ / "opened.txt");
    EXPECT_EQ(opened, Join("file://", FileUrlPath(root_ / "音乐下载地址"), "\n"));
}

}  // namespace
}  // namespace tunelark
