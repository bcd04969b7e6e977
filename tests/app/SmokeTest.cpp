/*
 * Runs the built app as a real process on a virtual X screen, pointed at a separately started
 * server process. It waits for the app's window, asks it to close and expects exit status 0.
 * TemporaryFolder gives the app a drive root of its own that is removed afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/app/ChildProcess.h"
#include "tests/app/VirtualScreen.h"
#include "tests/app/X11Windows.h"

namespace tunelark {
namespace {

using namespace std::chrono_literals;

// A fresh folder for the drive root, removed afterwards.
class TemporaryFolder final {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tunelark-smoke-XXXXXX");
        // mkdtemp fills in the XXXXXX in place. On failure path_ stays empty and the destructor
        // removes nothing.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(Smoke, TheAppStartsAgainstTheStandInShowsItsWindowAndEndsCleanlyWhenClosed) {
    const test::VirtualScreen screen;
    if (!screen.Installed()) GTEST_SKIP() << "no Xvfb or xdotool";
    ASSERT_TRUE(screen.Ready()) << "Xvfb did not start";
    const std::string& display = screen.Display();

    test::ChildProcess standIn({TUNELARK_STANDIN_PATH, "--port", "0"}, {});
    const std::optional<std::string> line = standIn.ReadLine(60s);
    const std::string prefix = "listening on ";
    // The server binds port 0 and must print "listening on " followed by its base address, which
    // is then passed to the app.
    ASSERT_TRUE(line && line->rfind(prefix, 0) == 0) << line.value_or("(nothing)");
    const std::string base = line->substr(prefix.size());

    TemporaryFolder drive;
    test::ChildProcess app({TUNELARK_APP_PATH},
                           test::ProgramEnvironment(display, base, drive.Path().string()));
    ASSERT_TRUE(app.Started());
    test::X11Windows windows(display);
    ASSERT_TRUE(windows.Connected());
    // Waits up to 20 s for a window with this title; 0 means none appeared.
    const unsigned long window = windows.WaitForWindow("TunelarkV1.0.0", 20s);
    ASSERT_NE(window, 0u) << "no window appeared";
    EXPECT_TRUE(std::filesystem::is_directory(drive.Path() / "音乐下载地址"));

    std::this_thread::sleep_for(1s);  // the update check and the players get going
    windows.AskToClose(window);
    // Exit status 0 within 15 s of the close request counts as ending cleanly.
    const std::optional<int> status = app.Wait(15s);
    ASSERT_TRUE(status.has_value()) << "the app did not end after its window closed";
    EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace tunelark
