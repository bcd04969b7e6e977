// The real program under a virtual X server on a session bus of the test's own, steered and
// watched by real clients of its desktop services: playerctl, dbus-send, dbus-monitor, dunst.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tests/app/ChildProcess.h"
#include "tests/app/PrivateBus.h"
#include "tests/app/VirtualScreen.h"
#include "tests/app/X11Windows.h"

namespace tunelark {
namespace {

using namespace std::chrono_literals;

// Windows are found by this title, so it must match the one the program's window carries.
constexpr const char* kTitle = "TunelarkV1.0.0";
// The file the first row gives when 凉凉 is searched; the download tests wait for it under 音乐下载地址
// and look for it in the notice.
constexpr const char* kSong = "林间雪《凉凉》.MP3";  // the stand-in's first row, 凉凉 searched

// status stays empty when the client had not ended within Client's wait.
struct ClientResult {
    std::optional<int> status;
    std::string output;  // standard output, lines joined by '\n'
};

// Watches the bus (dbus-monitor) for the messages that match its rules.
class BusWatch final {
public:
    // dbus-monitor gets the program's environment, so it watches the same private bus.
    BusWatch(const std::map<std::string, std::string>& environment,
             const std::vector<std::string>& rules)
        : monitor_(Command(rules), environment) {}

    // Reads until `done` holds for what was seen, or `limit` has passed.
    bool ReadUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::milliseconds limit) {
        // seen_ keeps everything read in earlier calls, so a later call may hold at once on
        // messages already read.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done(seen_)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            if (const auto line = monitor_.ReadLine(left)) seen_ += *line + "\n";
        }
        return true;
    }
    [[nodiscard]] const std::string& Seen() const { return seen_; }

private:
    // Each match rule goes to dbus-monitor as an argument of its own.
    static std::vector<std::string> Command(const std::vector<std::string>& rules) {
        std::vector<std::string> command = {"/usr/bin/dbus-monitor"};
        command.insert(command.end(), rules.begin(), rules.end());
        return command;
    }

    test::ChildProcess monitor_;
    std::string seen_;
};

// Whether the pieces occur in the text in this order.
bool InOrder(const std::string& text, std::initializer_list<std::string> pieces) {
    // Each search starts after the end of the previous match: in "a b a", {"b", "a"} holds and
    // {"a", "b", "b"} does not; no pieces at all holds.
    size_t at = 0;
    for (const std::string& piece : pieces) {
        at = text.find(piece, at);
        if (at == std::string::npos) return false;
        at += piece.size();
    }
    return true;
}

// Each test gets its own virtual screen, bus, media server and download folder; every process
// started through Start, Client or Send gets Environment().
class Desktop : public testing::Test {
protected:
    void SetUp() override {
        // A missing tool skips the test; a tool that is there but does not start fails it.
        if (!screen_.Installed()) GTEST_SKIP() << "no Xvfb or xdotool";
        ASSERT_TRUE(screen_.Ready()) << "Xvfb did not start";
        if (!test::PrivateBus::Installed()) GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(bus_.Ready()) << "dbus-daemon did not start";
        if (!std::filesystem::exists("/usr/bin/playerctl")) GTEST_SKIP() << "no playerctl";
        // Port 0 lets the server pick a free port; its first line, "listening on " and the base
        // address, is awaited for up to 60 s and the address kept in base_.
        standIn_ = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{TUNELARK_STANDIN_PATH, "--port", "0"},
            std::map<std::string, std::string>{});
        const std::optional<std::string> line = standIn_->ReadLine(60s);
        const std::string prefix = "listening on ";
        ASSERT_TRUE(line && line->rfind(prefix, 0) == 0) << line.value_or("(nothing)");
        base_ = line->substr(prefix.size());
        // The process id keeps runs of different test processes from sharing a download folder.
        drive_ = std::filesystem::temp_directory_path() /
                 ("tunelark-desktop-" + std::to_string(::getpid()));
        std::filesystem::create_directories(drive_);
        windows_ = std::make_unique<test::X11Windows>(screen_.Display());
    }
    void TearDown() override {
        // The error_code form keeps a failed removal from throwing in TearDown.
        std::error_code error;
        if (!drive_.empty()) std::filesystem::remove_all(drive_, error);
    }

    [[nodiscard]] std::map<std::string, std::string> Environment() const {
        auto environment = test::ProgramEnvironment(screen_.Display(), base_, drive_.string());
        // Every process started here shares the test's own bus, never the user's session bus.
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus_.Address();
        return environment;
    }
    [[nodiscard]] std::unique_ptr<test::ChildProcess> Start(const std::string& option = {}) const {
        std::vector<std::string> command = {TUNELARK_APP_PATH};
        // One optional argument, as --demo in the second-start test.
        if (!option.empty()) command.push_back(option);
        return std::make_unique<test::ChildProcess>(command, Environment());
    }
    // Runs a client on the bus to its end.
    [[nodiscard]] ClientResult Client(const std::vector<std::string>& command) const {
        test::ChildProcess client(command, Environment());
        ClientResult result;
        // Output is gathered until 5 s pass with no line or the client closes its output; then it
        // gets 5 s more to end.
        while (const auto line = client.ReadLine(5s)) {
            result.output += (result.output.empty() ? "" : "\n") + *line;
        }
        result.status = client.Wait(5s);
        return result;
    }
    [[nodiscard]] std::string Playerctl(const std::vector<std::string>& arguments) const {
        // -p tunelark picks the player by its bus name, so no other player on the bus answers.
        std::vector<std::string> command = {"/usr/bin/playerctl", "-p", "tunelark"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return Client(command).output;
    }
    // atof gives 0 when playerctl printed nothing.
    [[nodiscard]] double Position() const { return std::atof(Playerctl({"position"}).c_str()); }
    // A method call or a property write on the player's object, as any client may send it.
    [[nodiscard]] ClientResult Send(const std::vector<std::string>& call) const {
        // --print-reply makes dbus-send wait for the answer, so its status tells a reply (0) from
        // an error (1); its output is never read.
        std::vector<std::string> command = {"/usr/bin/dbus-send", "--session", "--print-reply",
                                            "--dest=org.mpris.MediaPlayer2.tunelark",
                                            "/org/mpris/MediaPlayer2"};
        command.insert(command.end(), call.begin(), call.end());
        test::ChildProcess client(command, Environment());
        return {client.Wait(5s), {}};
    }
    [[nodiscard]] unsigned long WaitForWindow() const {
        return windows_->WaitForWindow(kTitle, 20s);
    }
    // "立即下载" on the first row, then the user turns to another window; the media come at 2 MB/s,
    // so the download ends a few seconds later, behind it. True once the file is there.
    [[nodiscard]] bool DownloadFirstSongBehindAnotherWindow() const {
        httplib::Client control(base_);
        // The control route slows the media to 2,000,000 bytes a second; false when the server
        // does not answer it.
        if (!control.Get("/control/media-faults?rate=2000000")) return false;
        screen_.SearchAndChooseFirstRow(1);
        // Focusing the root window takes the focus from the program, as when the user turns away.
        windows_->FocusRoot();
        return test::WaitUntil(
            [&] { return std::filesystem::exists(drive_ / "音乐下载地址" / kSong); }, 20s);
    }
    void CloseAndExpectStatusZero(test::ChildProcess& app, unsigned long window) const {
        // Asked the way a window manager asks, the program must end with status 0 within 15 s.
        windows_->AskToClose(window);
        EXPECT_EQ(app.Wait(15s), 0);
    }

    test::VirtualScreen screen_;
    test::PrivateBus bus_;
    std::unique_ptr<test::ChildProcess> standIn_;
    std::string base_;
    std::filesystem::path drive_;
    std::unique_ptr<test::X11Windows> windows_;
};

TEST_F(Desktop, MediaControlsSteerTheSongThatPlaysAndShrugOffBadCalls) {
    // Started before the program so its first announcements are not missed.
    BusWatch announced(Environment(), {"type='signal',path='/org/mpris/MediaPlayer2'"});
    const auto app = Start();
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(1s);     // the players get going
    screen_.SearchAndChooseFirstRow(0);  // "在线试听"
    ASSERT_TRUE(test::WaitUntil([&] { return Playerctl({"status"}) == "Playing"; }, 20s));
    EXPECT_EQ(Playerctl({"metadata", "--format", "{{xesam:artist}}|{{xesam:title}}"}),
              "林间雪|凉凉");

    (void)Playerctl({"play-pause"});
    ASSERT_TRUE(test::WaitUntil([&] { return Playerctl({"status"}) == "Paused"; }, 5s));
    // Widgets hear of it without asking.
    EXPECT_TRUE(announced.ReadUntil(
        [](const std::string& seen) {
            // dbus-monitor prints the signal's member first, then each changed property name and
            // value as string lines.
            return InOrder(seen, {"member=PropertiesChanged", "string \"PlaybackStatus\"",
                                  "string \"Paused\""});
        },
        5s))
        << announced.Seen();
    // Two reads 600 ms apart within 0.05 s of each other show playback stopped, not only the
    // status.
    const double paused = Position();
    std::this_thread::sleep_for(600ms);
    EXPECT_NEAR(Position(), paused, 0.05) << "the player went on while it read paused";
    (void)Playerctl({"play-pause"});
    EXPECT_TRUE(test::WaitUntil([&] { return Playerctl({"status"}) == "Playing"; }, 5s));
    (void)Playerctl({"position", "5"});
    // Position 5 is absolute; the range 5 to 7 s leaves room for playback going on after the jump.
    ASSERT_TRUE(test::WaitUntil([&] { return Position() >= 5 && Position() < 7; }, 5s));
    EXPECT_TRUE(announced.ReadUntil(
        [](const std::string& seen) {
            // Seeked carries microseconds, so 5 s arrives as int64 5000000, which begins with
            // "int64 5".
            return InOrder(seen, {"member=Seeked", "int64 5"});
        },
        5s))
        << announced.Seen();

    // Calls that must change nothing, each answered as the interfaces say.
    const std::string player = "org.mpris.MediaPlayer2.Player.";
    const std::string set = "org.freedesktop.DBus.Properties.Set";
    struct Case {
        std::vector<std::string> call;
        int status;  // dbus-send's: 0 for a reply, 1 for an error
    };
    // Each call is paired with dbus-send's expected status: 1 where the program answers with an
    // error, 0 where it replies and ignores the call.
    const Case cases[] = {
        {{player + "OpenUri", "string:http://127.0.0.1:1/other.mp3"}, 1},
        {{player + "Seek", "string:far"}, 1},
        {{player + "SetPosition", "int64:1000000"}, 1},
        {{player + "SetPosition", "objpath:/org/tunelark/Tunelark/track/999", "int64:1000000"}, 0},
        {{player + "SetPosition", "objpath:/org/tunelark/Tunelark/track/1", "int64:-5"}, 0},
        {{player + "SetPosition", "objpath:/org/tunelark/Tunelark/track/1",
          "int64:9000000000000000000"},
         0},
        {{player + "Seek", "int64:9223372036854775807"}, 0},
        {{set, "string:org.mpris.MediaPlayer2.Player", "string:Volume", "variant:string:loud"}, 1},
        {{set, "string:org.mpris.MediaPlayer2.Player", "string:Position", "variant:int64:0"}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Send(c.call).status, c.status) << c.call.front();
    // Playback was near 5 s before the calls; staying below 9 s shows that none of them moved it,
    // the Seek by the largest int64 included.
    const double now = Position();
    EXPECT_GE(now, 5);
    EXPECT_LT(now, 9);

    // Out of range: the volume is held to 0..1; far back lands on the start.
    EXPECT_EQ(
        Send({set, "string:org.mpris.MediaPlayer2.Player", "string:Volume", "variant:double:7"})
            .status,
        0);
    // playerctl prints the volume with six decimals; 7 is held to 1, and -2 below is held to 0.
    EXPECT_EQ(Playerctl({"volume"}), "1.000000");
    EXPECT_EQ(
        Send({set, "string:org.mpris.MediaPlayer2.Player", "string:Volume", "variant:double:-2"})
            .status,
        0);
    EXPECT_EQ(Playerctl({"volume"}), "0.000000");
    // A backward seek of nearly the whole int64 range lands on the start and leaves the song
    // playing.
    EXPECT_EQ(Send({player + "Seek", "int64:-9223372036854775807"}).status, 0);
    EXPECT_TRUE(test::WaitUntil([&] { return Position() < 1.5; }, 5s));
    EXPECT_EQ(Playerctl({"status"}), "Playing");
    CloseAndExpectStatusZero(*app, window);
}

TEST_F(Desktop, ASecondStartShowsTheFirstWindowAndACrashLeavesNoLock) {
    // Making another window active needs a window manager, hence the skip without one.
    if (!screen_.StartWindowManager()) GTEST_SKIP() << "no openbox or wmctrl";
    auto first = Start();
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(500ms);
    // Another window is made active first, so the first window becoming active below can only come
    // from the second start.
    const unsigned long other = windows_->OpenWindow("another program");
    std::this_thread::sleep_for(300ms);
    screen_.Input({"windowactivate", std::to_string(other)});
    ASSERT_TRUE(test::WaitUntil([&] { return windows_->ActiveWindow() == other; }, 2s));

    const auto started = std::chrono::steady_clock::now();
    // The second start must hand over to the first and end with status 0 within 10 s.
    const auto second = Start("--demo");
    const std::optional<int> status = second->Wait(10s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(status.has_value()) << "the second start still ran 10 s later";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(test::WaitUntil([&] { return windows_->ActiveWindow() == window; }, 2s))
        << "the first window did not become active";
    std::printf("a second start handed over and ended after %lld ms\n",
                static_cast<long long>(took.count()));

    // SIGKILL gives the program no chance to clean up, as in a crash; the next start must still
    // come up with its own window and a Stopped player.
    first->Signal(SIGKILL);
    ASSERT_TRUE(first->Wait(5s).has_value());
    // With 0 ms WaitForWindow looks only once, so this waits until the killed program's window is
    // gone.
    ASSERT_TRUE(test::WaitUntil([&] { return windows_->WaitForWindow(kTitle, 0ms) == 0; }, 5s));
    const auto next = Start();
    const unsigned long nextWindow = WaitForWindow();
    ASSERT_NE(nextWindow, 0u) << "a start after a crash did not come up";
    EXPECT_TRUE(test::WaitUntil([&] { return Playerctl({"status"}) == "Stopped"; }, 5s));
    CloseAndExpectStatusZero(*next, nextWindow);
}

// The launcher's last update cleared the progress and the count.
bool LauncherCleared(const std::string& seen) {
    // At least two Update messages are needed, since the last must not be the first, which can be
    // the one showing the download.
    const size_t last = seen.rfind("member=Update");
    if (last == std::string::npos || seen.find("member=Update") == last) return false;
    // The last update runs to the next "member=" or, with none, to the end of the text, as substr
    // clamps the length.
    const std::string update = seen.substr(last, seen.find("member=", last + 1) - last);
    // The spaces match how dbus-monitor indents a dictionary entry's variant under its key.
    return update.find("\"count-visible\"\n         variant             boolean false") !=
           std::string::npos;
}

TEST_F(Desktop, ADownloadEndingBehindAnotherWindowIsAnnouncedAndLeavesTheLauncher) {
    std::unique_ptr<test::ChildProcess> daemon;
    // dunst, when installed, owns the notification name so the Notify call has a receiver.
    if (std::filesystem::exists("/usr/bin/dunst")) {
        daemon = std::make_unique<test::ChildProcess>(std::vector<std::string>{"/usr/bin/dunst"},
                                                      Environment());
    }
    BusWatch watch(Environment(), {"interface='org.freedesktop.Notifications'",
                                   "interface='com.canonical.Unity.LauncherEntry'"});
    const auto app = Start();
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(DownloadFirstSongBehindAnotherWindow());
    EXPECT_TRUE(watch.ReadUntil(
        [](const std::string& seen) {
            // The Notify call must carry 下载完成, then the file name, then the action text 打开所在文件夹,
            // in that order.
            return InOrder(seen,
                           {"member=Notify", "string \"下载完成\"",
                            std::string("string \"") + kSong + "\"", "string \"打开所在文件夹\""});
        },
        10s))
        << watch.Seen();
    EXPECT_TRUE(watch.ReadUntil(LauncherCleared, 5s)) << watch.Seen();
    // Some update before the clearing one must have shown a count of 1 for the running download.
    EXPECT_NE(watch.Seen().find("\"count\"\n         variant             int64 1"),
              std::string::npos)
        << "no update showed the running download";
    CloseAndExpectStatusZero(*app, window);
}

TEST_F(Desktop, ASilentNotificationServiceOrALostBusNeverHoldsTheWindowUp) {
    if (!std::filesystem::exists("/usr/bin/dunst")) GTEST_SKIP() << "no dunst";
    test::ChildProcess daemon({"/usr/bin/dunst"}, Environment());
    // NameHasOwner asks the bus itself, so it answers whether or not dunst does.
    const auto owned = [&] {
        return Client({"/usr/bin/dbus-send", "--session", "--print-reply",
                       "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.Notifications"})
                   .output.find("boolean true") != std::string::npos;
    };
    ASSERT_TRUE(test::WaitUntil(owned, 10s));
    daemon.Signal(SIGSTOP);  // it keeps the name and answers nothing from now on

    const auto app = Start();
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(DownloadFirstSongBehindAnotherWindow());
    std::this_thread::sleep_for(1500ms);  // the notice has gone out and waits for its answer
    const auto asked = std::chrono::steady_clock::now();
    // This answer must come from the program while its notice still waits on the stopped daemon.
    EXPECT_EQ(Playerctl({"status"}), "Stopped");
    // Far below playerctl's own 25 s wait for an answer.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s) << "the program did not answer";

    // With the bus gone, a click and a close show the window still works and the program still
    // ends with 0.
    bus_.Stop();  // the session's bus goes away under the program
    std::this_thread::sleep_for(500ms);
    screen_.Click(100, 70);  // still a working window
    CloseAndExpectStatusZero(*app, window);
    // Resumes dunst before its ChildProcess kills and reaps it at the end of the scope.
    daemon.Signal(SIGCONT);
}

}  // namespace
}  // namespace tunelark
