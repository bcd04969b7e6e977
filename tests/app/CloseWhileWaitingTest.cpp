// The real program under a virtual X server: a listen or an MV resolve whose address request
// never gets an answer, then the window closed as a window manager closes it. The process must
// end at once, with status 0, not after the request's 30 s time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/app/ChildProcess.h"
#include "tests/app/SilentAddressServices.h"
#include "tests/app/VirtualScreen.h"
#include "tests/app/X11Windows.h"

namespace tunelark {
namespace {

using test::WaitUntil;

using namespace std::chrono_literals;

// Far below the request's own time-out.
constexpr auto kExitBound = 5s;

std::string ReadTestFile(const std::string& name) {
    std::ifstream file(std::string(TUNELARK_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Searches answer from saved replies; the two address services take requests and never answer
// (until the test ends).
void AddSearchRoutes(httplib::Server& routes) {
    routes.Get("/probe", [](const httplib::Request&, httplib::Response& reply) {
        reply.set_content("ok", "text/plain");
    });
    // This very version: the update check has nothing to say.
    routes.Get("/software/music/music.php", [](const httplib::Request&, httplib::Response& reply) {
        reply.set_content(
            "\xA1\xBE\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE\xBA\xC5\xA1\xBF"  // 【最新版本号】
            "1.0.0&",
            "text/plain");
    });
    routes.Get("/r.s", [](const httplib::Request&, httplib::Response& reply) {
        reply.set_content(ReadTestFile("music_search_reply.txt"), "text/plain");
    });
    routes.Get("/so", [](const httplib::Request&, httplib::Response& reply) {
        reply.set_content(ReadTestFile("mv_search_page.html"), "text/html");
    });
}

class CloseWhileWaiting : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!screen_.Installed()) GTEST_SKIP() << "no Xvfb or xdotool";
        ASSERT_TRUE(screen_.Ready()) << "Xvfb did not start";
        drive_ = std::filesystem::temp_directory_path() /
                 ("tunelark-close-" + std::to_string(::getpid()));
        std::filesystem::create_directories(drive_);
    }
    void TearDown() override {
        std::error_code error;
        if (!drive_.empty()) std::filesystem::remove_all(drive_, error);
    }

    test::VirtualScreen screen_;
    std::filesystem::path drive_;
};

TEST_P(CloseWhileWaiting, ClosingTheWindowEndsTheProgramAtOnce) {
    const bool mv = GetParam();
    test::SilentAddressServices services(AddSearchRoutes);
    test::ChildProcess app({TUNELARK_APP_PATH},
                           test::ProgramEnvironment(screen_.Display(), services.Base(), drive_));
    ASSERT_TRUE(app.Started());
    test::X11Windows windows(screen_.Display());
    ASSERT_TRUE(windows.Connected());
    const unsigned long window = windows.WaitForWindow("TunelarkV1.0.0", 20s);
    ASSERT_NE(window, 0u) << "no window appeared";
    std::this_thread::sleep_for(1s);  // the players get going

    if (mv) {
        screen_.Click(581, 50);  // "组合框1": open it and pick "MV"
        screen_.Input({"key", "Down", "Return"});
    }
    screen_.SearchAndChooseFirstRow(0);
    ASSERT_TRUE(test::WaitUntil([&] { return services.Requests() > 0; }, 10s))
        << "the address request never went out";

    windows.AskToClose(window);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> status = app.Wait(kExitBound);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(status.has_value()) << "the program still ran " << kExitBound.count() << " s later";
    EXPECT_EQ(*status, 0);
    std::printf("closed during a silent %s: the process ended %lld ms later\n",
                mv ? "MV resolve" : "listen", static_cast<long long>(took.count()));
}

INSTANTIATE_TEST_SUITE_P(ListenAndMvResolve, CloseWhileWaiting, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "MvResolve" : "Listen");
                         });

}  // namespace
}  // namespace tunelark
