/*
 * Drives running jobs through the downloader's controls: pause, resume, stop, stop-then-run, the
 * all-job forms and destroying the downloader. The fixture server is slowed or stalled so that
 * each control lands mid-transfer. Each test then checks the reports, the bytes on disk and what
 * is left in the folder.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/download/DownloaderFixture.h"

namespace tunelark::test {
namespace {

using DownloaderControlTest = DownloaderFixture;

TEST_F(DownloaderControlTest, APausedJobWaitsMidRunUntilResumed) {
    // Limit 1 is a single stream, while 3 lets the job run several ranges at once; pausing must
    // hold both.
    for (const int32_t limit : {1, 3}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Serve(3 * kPartSize);
        // Slow bodies keep the job from ending before the pause.
        server_->SetFaults({.stall = std::chrono::milliseconds(50),
                            .slowRangeFrom = 0,
                            .slowPause = std::chrono::milliseconds(5)});
        ReportLog log;
        const int32_t job = StartJob(limit, log, "limit" + std::to_string(limit) + ".bin");
        ASSERT_GT(job, 0);
        // Waiting for the first reported byte puts the pause after data has started to flow.
        ASSERT_TRUE(log.WaitForBytes(1));
        ASSERT_TRUE(downloader_->Pause(job));
        // A worker finishes the chunk it is receiving, then waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The count is taken after a settling wait, then must not grow during the next 300 ms.
        const size_t whilePaused = log.Reports().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(log.Reports().size(), whilePaused) << "no bytes while paused";
        // A count short of the body shows the job was held, not merely finished before the check.
        EXPECT_LT(log.Reports().back().done, static_cast<int64_t>(body_.size()));
        // The data goes to a file beside the target, reserved at full length from the start.
        const std::filesystem::path target =
            folder_.Path() / ("limit" + std::to_string(limit) + ".bin");
        EXPECT_EQ(std::filesystem::file_size(target.string() + ".part"), body_.size());
        EXPECT_FALSE(std::filesystem::exists(target));
        ASSERT_TRUE(downloader_->Resume(job));
        ASSERT_EQ(log.WaitForEnd(), kReportDone);
        EXPECT_TRUE(ReadFile(target) == body_);
        EXPECT_EQ(log.Reports().back().done, static_cast<int64_t>(body_.size()));
    }
}

TEST_F(DownloaderControlTest, AJobStoppedThenRunMidTransferGoesOnToTheWholeFile) {
    for (const int32_t limit : {1, 3}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Serve(3 * kPartSize);
        server_->SetFaults({.slowRangeFrom = 0, .slowPause = std::chrono::milliseconds(5)});
        ReportLog log;
        const std::string name = "again" + std::to_string(limit) + ".bin";
        const int32_t job = StartJob(limit, log, name);
        ASSERT_GT(job, 0);
        ASSERT_TRUE(log.WaitForBytes(1));
        // Restarting mid-transfer must still end with a byte-for-byte copy of the body.
        ASSERT_TRUE(downloader_->StopThenRun(job));
        ASSERT_EQ(log.WaitForEnd(), kReportDone) << downloader_->FailureReason(job);
        EXPECT_TRUE(ReadFile(Target(name)) == body_);
    }
}

TEST_F(DownloaderControlTest, AStoppedJobEndsSilentlyAndLeavesNoFile) {
    Serve(3 * kPartSize);
    server_->SetFaults({.stall = std::chrono::milliseconds(200)});
    ReportLog log;
    const int32_t job = StartJob(1, log);
    ASSERT_GT(job, 0);
    ASSERT_TRUE(downloader_->Stop(job));
    // Once the destructor has joined the threads, no report can arrive, so the checks below see
    // the final state.
    downloader_.reset();  // joins the job's threads
    // A stopped job sends no done or failed report, only the progress it had already made.
    for (const Report& report : log.Reports()) EXPECT_EQ(report.status, kReportProgress);
    EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(DownloaderControlTest, AJobPausedAtItsEndStaysPausedUntilResumed) {
    Serve(100);
    server_->SetFaults({.stall = std::chrono::milliseconds(200)});
    ReportLog log;
    const int32_t job = StartJob(1, log);
    ASSERT_TRUE(downloader_->Pause(job));
    // 99 is WaitForEnd's sentinel: no end report came within one second.
    EXPECT_EQ(log.WaitForEnd(std::chrono::seconds(1)), 99) << "no end report while paused";
    ASSERT_TRUE(downloader_->Resume(job));
    EXPECT_EQ(log.WaitForEnd(), kReportDone);
}

TEST_F(DownloaderControlTest, ControlsOutsideTheTableOrAfterTheEndDoNothing) {
    Serve(10);
    ReportLog log;
    const int32_t job = StartJob(1, log);
    ASSERT_EQ(log.WaitForEnd(), kReportDone);
    // Zero, -1, the next unused number and a far one all lie outside the table.
    for (const int32_t number : {0, -1, job + 1, 1000}) {
        EXPECT_FALSE(downloader_->Pause(number)) << number;
        EXPECT_FALSE(downloader_->Stop(number)) << number;
        EXPECT_FALSE(downloader_->Resume(number)) << number;
        EXPECT_FALSE(downloader_->StopThenRun(number)) << number;
    }
    // The end report comes just before the job's last step; its controls then turn false.
    for (int i = 0; i < 100 && downloader_->Resume(job); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(downloader_->Pause(job));
    // Controls on all jobs after the end must leave the finished file intact.
    downloader_->StopAll();
    downloader_->ResumeAll();
    EXPECT_TRUE(ReadFile(Target()) == body_);
}

TEST_F(DownloaderControlTest, DestroyingTheDownloaderStopsRunningJobs) {
    Serve(4 * kPartSize);
    server_->SetFaults({.stall = std::chrono::milliseconds(10'000)});
    ReportLog log;
    ASSERT_GT(StartJob(4, log), 0);
    const auto before = std::chrono::steady_clock::now();
    // The replies stall for 10 s, so finishing under 8 s shows destruction cut them short. Nothing
    // is reported or kept.
    downloader_.reset();
    // Well before the stalled replies would have ended by themselves.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(8));
    EXPECT_TRUE(log.Reports().empty());
    EXPECT_TRUE(folder_.Names().empty());
}

}  // namespace
}  // namespace tunelark::test
