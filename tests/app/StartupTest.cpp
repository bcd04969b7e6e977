/*
 * Checks what happens when the window is created: the connectivity probe, the question asked when
 * no service is set, creation of the default download folder, the update check, the players and
 * the skin. The fixture points the drive root at a temporary folder, reloads settings, and serves
 * /probe on a loopback server. Each test picks online or offline by the URL it probes. The update
 * fetch counts its calls and returns a fixed reply. The destructor requires the shared
 * ProcessState to shut down within 5 s.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>

#include "app/Startup.h"
#include "app/WindowParts.h"
#include "platform/ServiceConfig.h"
#include "tests/app/RecordingUi.h"
#include "tests/platform/LoopbackServer.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

using namespace std::chrono_literals;

class StartupTest : public testing::Test {
protected:
    StartupTest() {
        // Set before ReloadSettings so the reloaded settings see the temporary drive root, which
        // the folder checks depend on.
        setenv("TUNELARK_DRIVE_ROOT", drive_.path().toUtf8().constData(), 1);
        (void)ReloadSettings();
        server_.Routes().Get("/probe", [](const httplib::Request&, httplib::Response& reply) {
            reply.set_content("ok", "text/plain");
        });
        server_.Start();
    }
    // Checked here so that every test's workers, the update fetch among them, have stopped before
    // the members are destroyed.
    ~StartupTest() override { EXPECT_TRUE(state_.Shutdown(5s)); }

    bool Start(const std::string& probeUrl,
               std::optional<FirstStartActions> firstStart = std::nullopt) {
        // Each call builds a fresh Startup from the settings as reloaded at that moment. The
        // offline and quit cases are the ones expected to return false.
        Startup startup(*qApp, state_, window_, ui_, update_,
                        {.probeUrl = probeUrl,
                         .probeTimeout = 2s,
                         .defaultFolder = DefaultDownloadFolder(),
                         .paths = Settings().Paths(),
                         .firstStart = std::move(firstStart)});
        return startup.OnWindowCreated();
    }
    std::filesystem::path Folder() const {
        return std::filesystem::path(drive_.path().toStdString()) / "音乐下载地址";
    }

    QTemporaryDir drive_;
    test::LoopbackServer server_;
    ProcessState state_;
    MainWindow window_{state_.results, state_.qualities, state_.downloads};
    test::RecordingUi ui_;
    std::atomic<int> updateFetches_{0};
    // Declared after ui_ and updateFetches_, both of which it uses.
    UpdateFlow update_{ui_, state_.workers, [] {},
                       [this](std::stop_token) {
                           ++updateFetches_;
                           return Utf8ToGbk("【最新版本号】1.0.0&");
                       }};
};

TEST_F(StartupTest, OfflineTellsTheUserAndEndsBeforeAnythingElse) {
    // ClosedPortUrl gives an address nothing answers, so the probe fails. Nothing else runs after
    // that: no update fetch, no folder and no player windows.
    EXPECT_FALSE(Start(test::ClosedPortUrl("/probe")));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui_.messages[0].title, "信息：");
    EXPECT_EQ(ui_.messages[0].text, "软件当前未与互联网连接，请查看电脑能否上网，再重新打开软件！");
    EXPECT_EQ(updateFetches_.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(Folder()));
    EXPECT_EQ(state_.mvPlayer.Window(), nullptr);
    EXPECT_EQ(state_.songPlayer.Window(), nullptr);
}

// With no service set, a failed check asks what to do; each answer that sets the services
// (here: pointing the probe at a live server) goes on to start, 退出 ends. With a service set,
// the offline box as ever.
TEST_F(StartupTest, NothingSetAndNoAnswerAsksForTheServicesInsteadOfTheOfflineBox) {
    const std::string live = server_.Url("/probe");
    const auto pointAtLive = [live] {
        setenv("TUNELARK_PROBE_URL", live.c_str(), 1);
        (void)ReloadSettings();
    };
    // Each case gives the scripted answers, whether a music base is set, and the expected results.
    // Settings and demo start because their actions repoint the probe at the live server. With a
    // music base set, the question is skipped and the offline box shows instead.
    const struct {
        const char* name;
        std::deque<FirstStartChoice> answers;
        bool musicSet;
        bool started;
        int asked;
        bool offlineBox;
    } cases[] = {
        {"quit", {FirstStartChoice::Quit}, false, false, 1, false},
        {"settings", {FirstStartChoice::Settings}, false, true, 1, false},
        {"demo", {FirstStartChoice::Demo}, false, true, 1, false},
        {"a service set", {FirstStartChoice::Demo}, true, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset in each case, because the previous case's action left the probe override pointing
        // at the live server.
        unsetenv("TUNELARK_PROBE_URL");
        if (c.musicSet) {
            setenv("TUNELARK_MUSIC_BASE", test::ClosedPortUrl("").c_str(), 1);
        } else {
            unsetenv("TUNELARK_MUSIC_BASE");
        }
        (void)ReloadSettings();
        ui_.messages.clear();
        ui_.servicesNotSetAsked = 0;
        ui_.firstStartAnswers = c.answers;
        // The title is reset each round so that only the demo case can leave it with the ending
        // checked below.
        window_.setWindowTitle("TunelarkV1.0.0");
        bool saved = false;
        const bool started =
            Start(test::ClosedPortUrl("/probe"), FirstStartActions{.openSettings =
                                                                       [&] {
                                                                           pointAtLive();
                                                                           return saved = true;
                                                                       },
                                                                   .startDemo =
                                                                       [&] {
                                                                           pointAtLive();
                                                                           return StepFailure();
                                                                       }});
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(ui_.servicesNotSetAsked, c.asked);
        EXPECT_EQ(ui_.messages.size(), c.offlineBox ? 1u : 0u);
        EXPECT_EQ(window_.windowTitle().endsWith("演示模式"), std::string(c.name) == "demo");
        EXPECT_EQ(saved, std::string(c.name) == "settings");
    }
    // Cleared afterwards so that later tests start with neither override.
    unsetenv("TUNELARK_PROBE_URL");
    unsetenv("TUNELARK_MUSIC_BASE");
    (void)ReloadSettings();
}

TEST_F(StartupTest, OnlineCreatesTheDefaultFolderAndChecksForUpdates) {
    EXPECT_TRUE(Start(server_.Url("/probe")));
    EXPECT_TRUE(std::filesystem::is_directory(Folder()));
    // The update check's answer (this very version) reaches the GUI thread and says nothing.
    ASSERT_TRUE(QTest::qWaitFor([this] { return state_.workers.Running() == 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui_.messages.empty());
    EXPECT_EQ(updateFetches_.load(), 1);
    ASSERT_NE(state_.mvPlayer.Window(), nullptr);
    EXPECT_EQ(state_.mvPlayer.Window()->parentWidget(), window_.Mv().mvPlayer);
    // Each player window is parented into its page's player widget at a fixed geometry.
    EXPECT_EQ(state_.mvPlayer.Window()->geometry(), QRect(1, 9, 485, 240));
    ASSERT_NE(state_.songPlayer.Window(), nullptr);
    EXPECT_EQ(state_.songPlayer.Window()->parentWidget(), window_.Main().songPlayer);
    EXPECT_EQ(state_.songPlayer.Window()->geometry(), QRect(2, 8, 245, 104));
    EXPECT_EQ(state_.songPlayer.Control().settings().volume(), 100);
    EXPECT_EQ(state_.mvPlayer.Control().settings().volume(), 100);
    // Skin 13 is on.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              SkinEngine::Palette(kWindowSkin).color(QPalette::Window));
}

TEST_F(StartupTest, AnExistingFolderIsKept) {
    std::filesystem::create_directories(Folder());
    std::ofstream(Folder() / "song.mp3") << "data";
    EXPECT_TRUE(Start(server_.Url("/probe")));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "song.mp3"));
}

TEST_F(StartupTest, AFileOfTheFoldersNameIsLeftAloneAndStartingGoesOn) {
    // A regular file sits at the folder's path; startup must neither replace it nor show a
    // message.
    std::ofstream(Folder()) << "a file";
    EXPECT_TRUE(Start(server_.Url("/probe")));
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder()));
    EXPECT_TRUE(ui_.messages.empty());
}

TEST(SkinEngine, ThirtyThreeSkinsAndNoneOutsideThem) {
    SkinEngine skins;
    const QString before = qApp->styleSheet();
    // Skin numbers run from 1 to kSkinCount. Both 0 and kSkinCount + 1 are refused and leave the
    // style sheet untouched.
    EXPECT_FALSE(skins.Attach(*qApp, 0));
    EXPECT_FALSE(skins.Attach(*qApp, kSkinCount + 1));
    EXPECT_EQ(qApp->styleSheet(), before);
    QSet<QString> names;
    for (int number = 1; number <= kSkinCount; ++number) {
        names.insert(SkinEngine::Name(number));
        const QPalette palette = SkinEngine::Palette(number);
        // Text stays readable on its background.
        const int contrast = std::abs(palette.color(QPalette::Text).lightness() -
                                      palette.color(QPalette::Base).lightness());
        EXPECT_GT(contrast, 120) << number;
        EXPECT_FALSE(SkinEngine::StyleSheet(number).contains('%')) << number;
    }
    // The set holds kSkinCount names only if no two skins share a name.
    EXPECT_EQ(names.size(), kSkinCount);
    EXPECT_TRUE(skins.Attach(*qApp, kWindowSkin));
    EXPECT_EQ(qApp->styleSheet(), SkinEngine::StyleSheet(kWindowSkin));
}

}  // namespace
}  // namespace tunelark
