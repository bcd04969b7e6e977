#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "tests/download/DownloaderFixture.h"

namespace tunelark::test {
namespace {

namespace fs = std::filesystem;
using BeforeCommitTest = DownloaderFixture;

TEST_F(BeforeCommitTest, RunsOnTheCompleteFileBeforeItTakesItsName) {
    Serve(2 * kPartSize + 7);
    ReportLog log;
    std::atomic<int> runs{0};
    bool sawWholeFile = false;
    bool targetAbsent = false;
    Text target = Target();
    const auto hook = [&](const fs::path& temporary) {
        ++runs;
        sawWholeFile = ReadFile(temporary) == body_;
        targetAbsent = !fs::exists(Target());
        // What it does to the file (here: a header in front) is what lands under the name.
        std::ofstream(temporary, std::ios::binary | std::ios::trunc) << "HEAD" << body_;
        // The end report has not been made yet.
        EXPECT_TRUE(log.Reports().empty() || log.Reports().back().status == kReportProgress);
    };
    ASSERT_GT(downloader_->Start(server_->Url(), target, 2, log.Callback(), 1, hook), 0);
    ASSERT_EQ(log.WaitForEnd(), kReportDone);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sawWholeFile);
    EXPECT_TRUE(targetAbsent);
    EXPECT_TRUE(ReadFile(Target()) == "HEAD" + body_);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"file.bin"}) << "no temporary file left";
}

TEST_F(BeforeCommitTest, AFailedJobNeverRunsIt) {
    Serve(2 * kPartSize);
    // A 203 to the probe is not read on as data, so every byte must come from the ranged
    // requests, and each of those fails.
    server_->SetFaults({.rangedStatus = 500, .plainStatus = 203});
    ReportLog log;
    std::atomic<int> runs{0};
    Text target = Target();
    ASSERT_GT(downloader_->Start(server_->Url(), target, 1, log.Callback(), 1,
                                 [&runs](const fs::path&) { ++runs; }),
              0);
    EXPECT_EQ(log.WaitForEnd(std::chrono::seconds(30)), kReportFailed);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(folder_.Names().empty());
}

}  // namespace
}  // namespace tunelark::test
