/*
 * Runs the downloader against a fixture server told to misbehave, and against a lowered file-size
 * limit that fills in for a full disk. The faults include dropped connections, bad statuses,
 * missing or encoded headers, and ranged replies that ignore, shift or shorten the range. Each
 * case ends one of two ways. Either the job finishes and the target matches the body byte for
 * byte, or it fails with a reason text, reports nothing as done and leaves no new file behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "tests/download/DownloaderFixture.h"

namespace tunelark::test {
namespace {

using DownloaderFaultsTest = DownloaderFixture;

TEST_F(DownloaderFaultsTest, ARunThatClosesEarlyResumesFromItsFirstMissingByte) {
    Serve(3 * kPartSize + 5);
    // The probe's reply (the one run) and the first request again close after 300,000 bytes.
    server_->SetFaults({.dropAfterBytes = 300'000, .dropReplies = 2});
    ReportLog log;
    ASSERT_GT(StartJob(1, log), 0);
    ASSERT_EQ(log.WaitForEnd(), kReportDone);
    EXPECT_TRUE(ReadFile(Target()) == body_);
    ExpectSteadyProgress(log.Reports());
    EXPECT_EQ(log.Reports().back().done, static_cast<int64_t>(body_.size()));
    EXPECT_EQ(server_->RangeHeaders(),
              (std::vector<std::string>{"", "bytes=300000-4194303", "bytes=600000-4194303"}));

    // Every reply cut: more requests than the bound in all, which counts per part as when each
    // part had requests of its own, and the file still arrives whole.
    server_->SetFaults({.dropAfterBytes = 300'000});
    ReportLog again;
    ASSERT_GT(StartJob(1, again, "again.bin"), 0);
    ASSERT_EQ(again.WaitForEnd(), kReportDone);
    EXPECT_TRUE(ReadFile(Target("again.bin")) == body_);
    // With every reply cut at 300,000 bytes, the job needs more requests than three plus the
    // attempt bound, yet it succeeds. So attempts are not counted across the whole job.
    EXPECT_GT(server_->RangeHeaders().size(), 3u + QuickSettings().maxPartAttempts);
}

TEST_F(DownloaderFaultsTest, APartThatKeepsClosingFailsTheJobAndKeepsTheOldFile) {
    Serve(2 * kPartSize);
    // Closing at once brings nothing; closing after 1000 bytes brings a little every time.
    for (const int64_t dropAfter : {0, 1000}) {
        SCOPED_TRACE("drop after " + std::to_string(dropAfter));
        { std::ofstream(Target()) << "earlier file"; }
        server_->SetFaults({.dropAfterBytes = dropAfter});
        ReportLog log;
        const int32_t job = StartJob(1, log);
        ASSERT_GT(job, 0);
        ASSERT_EQ(log.WaitForEnd(), kReportFailed);
        const std::vector<Report> reports = log.Reports();
        EXPECT_FALSE(HasReport(reports, kReportDone));
        // The final failure report carries zero for both total and done.
        EXPECT_EQ(reports.back().total, 0);
        EXPECT_EQ(reports.back().done, 0);
        EXPECT_EQ(ReadFile(Target()), "earlier file");
        // file.bin is Target()'s default name; the job's ".part" file must be gone.
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"file.bin"}) << "no .part left";
        EXPECT_NE(downloader_->FailureReason(job).find("attempts"), std::string::npos)
            << downloader_->FailureReason(job);
    }
}

TEST_F(DownloaderFaultsTest, OnlyAPlainWholeReplyToTheProbeServesAsData) {
    const struct {
        const char* name;
        ServerFaults faults;
        std::vector<std::string> requests;
    } cases[] = {
        {"200 with the length", {}, {""}},
        {"203: asked again by range", {.plainStatus = 203}, {"", "bytes=0-2097151"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(kPartSize + 7);
        server_->SetFaults(c.faults);
        ReportLog log;
        ASSERT_GT(StartJob(1, log), 0);
        ASSERT_EQ(log.WaitForEnd(), kReportDone);
        EXPECT_TRUE(ReadFile(Target()) == body_);
        EXPECT_EQ(server_->RangeHeaders(), c.requests);
    }
}

TEST_F(DownloaderFaultsTest, AFailedStartReportsNothingAndLeavesNoFile) {
    const struct {
        const char* name;
        ServerFaults faults;
    } cases[] = {
        {"not found", {.status = 404}},
        {"server error", {.status = 500}},
        {"no Content-Length", {.omitContentLength = true}},
        {"encoded body", {.contentEncoding = "gzip"}},
    };
    Serve(kPartSize + 1);
    // Each failed start uses up a job number, so the expected number rises 1 to 4 and the next
    // good start gets 5.
    int32_t expectedNumber = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->SetFaults(c.faults);
        ReportLog log;
        EXPECT_EQ(StartJob(1, log), -1);
        EXPECT_TRUE(log.Reports().empty());
        EXPECT_TRUE(folder_.Names().empty());
        EXPECT_FALSE(downloader_->FailureReason(expectedNumber).empty());
        EXPECT_FALSE(downloader_->Pause(expectedNumber)) << "a failed start has no job";
        ++expectedNumber;
    }
    // Every failed start leaves -1 in its slot of the table.
    EXPECT_EQ(downloader_->JobTable(), (std::vector<int32_t>{-1, -1, -1, -1}));
    server_->SetFaults({});
    ReportLog log;
    EXPECT_EQ(StartJob(1, log), 5) << "failed starts still take their numbers";
    EXPECT_EQ(log.WaitForEnd(), kReportDone);
}

TEST_F(DownloaderFaultsTest, BadPartRepliesFailTheJob) {
    const struct {
        const char* name;
        ServerFaults faults;
    } cases[] = {
        {"HTTP 500 for a part", {.rangedStatus = 500}},
        {"HTTP 404 for a part", {.rangedStatus = 404}},
        {"a stalled reply", {.stall = std::chrono::milliseconds(5000)}},
    };
    Serve(2 * kPartSize);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->SetFaults(c.faults);
        ReportLog log;
        ASSERT_GT(StartJob(2, log), 0);
        EXPECT_EQ(log.WaitForEnd(std::chrono::seconds(30)), kReportFailed);
        EXPECT_FALSE(HasReport(log.Reports(), kReportDone));
        EXPECT_TRUE(folder_.Names().empty());
    }
}

TEST_F(DownloaderFaultsTest, RangeTroubleFallsBackToOneStream) {
    const struct {
        const char* name;
        ServerFaults faults;
    } cases[] = {
        {"Range ignored", {.ignoreRange = true}},
        {"shifted range", {.shiftRange = 100}},
        {"short range", {.shortenRange = 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(3 * kPartSize + 77);
        server_->SetFaults(c.faults);
        ReportLog log;
        ASSERT_GT(StartJob(4, log), 0);
        ASSERT_EQ(log.WaitForEnd(), kReportDone);
        EXPECT_TRUE(ReadFile(Target()) == body_);
        const std::vector<Report> reports = log.Reports();
        ExpectSteadyProgress(reports);
        // Bytes of a wrong reply are never written: they would be counted past the length.
        for (const Report& report : reports) EXPECT_LE(report.done, report.total);
        EXPECT_EQ(server_->RangeHeaders().back(), "") << "the last request is the one stream";
        // Removing the target keeps the next case from seeing this case's file.
        std::filesystem::remove(Target());
    }
}

// The file-size limit stands in for a full disk: it fails the reservation at the start, or a
// write while the job runs.
class DiskLimit final {
public:
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default kills the process. Ignoring it
    // makes the write fail with an error instead, and the old handler is kept for restoring.
    explicit DiskLimit(rlim_t bytes) : oldHandler_(signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = bytes;
        // Only the soft limit is lowered, so the destructor can raise it back.
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~DiskLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    DiskLimit(const DiskLimit&) = delete;
    DiskLimit& operator=(const DiskLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t oldHandler_;
};

TEST_F(DownloaderFaultsTest, AFileTooLargeForTheDiskFailsTheStart) {
    Serve(3 * kPartSize);
    ReportLog log;
    int32_t handle = 0;
    {
        // The limit lasts only through StartJob, so reserving three parts' worth fails the start.
        DiskLimit limit(kPartSize);
        handle = StartJob(1, log);
    }
    EXPECT_EQ(handle, -1);
    EXPECT_TRUE(log.Reports().empty());
    EXPECT_TRUE(folder_.Names().empty());
    // The reason must name the reservation, so the error comes from reserving the file rather than
    // from the server.
    EXPECT_NE(downloader_->FailureReason(1).find("reserve"), std::string::npos);
}

TEST_F(DownloaderFaultsTest, AWriteThatFailsFailsTheJob) {
    Serve(3 * kPartSize);
    // Stalled replies hold back writing until the limit below is in place.
    server_->SetFaults({.stall = std::chrono::milliseconds(200)});
    ReportLog log;
    const int32_t job = StartJob(1, log);
    ASSERT_GT(job, 0);
    {
        DiskLimit limit(kPartSize);  // the second part's first write fails
        // The wait stays inside the limit's scope so that the failing write happens while the
        // limit holds.
        EXPECT_EQ(log.WaitForEnd(), kReportFailed);
    }
    EXPECT_FALSE(HasReport(log.Reports(), kReportDone));
    EXPECT_TRUE(folder_.Names().empty());
    EXPECT_NE(downloader_->FailureReason(job).find("cannot write"), std::string::npos)
        << downloader_->FailureReason(job);
}

}  // namespace
}  // namespace tunelark::test
