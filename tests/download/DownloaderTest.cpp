#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "catalog/RowStatus.h"
#include "catalog/Rows.h"
#include "download/DownloadHeaders.h"
#include "platform/RowStore.h"
#include "tests/download/DownloaderFixture.h"
#include "tests/download/RawCaptureServer.h"
#include "text/CodePage.h"

namespace tunelark::test {
namespace {

using DownloaderTest = DownloaderFixture;

std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string RangeOf(int64_t first, int64_t last) {
    return "bytes=" + std::to_string(first) + "-" + std::to_string(last);
}

TEST_F(DownloaderTest, FilesArriveByteForByte) {
    const size_t sizes[] = {0, 1, kPartSize - 1, kPartSize, kPartSize + 1, 5 * kPartSize + 12345};
    for (const size_t size : sizes) {
        for (const int32_t limit : {1, 4}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", limit " + std::to_string(limit));
            Serve(size);
            ReportLog log;
            const std::string name = std::to_string(size) + "-" + std::to_string(limit) + ".bin";
            ASSERT_GT(StartJob(limit, log, name), 0);
            ASSERT_EQ(log.WaitForEnd(), kReportDone);
            EXPECT_TRUE(ReadFile(folder_.Path() / name) == body_);
            EXPECT_FALSE(std::filesystem::exists(folder_.Path() / (name + ".part")));
            if (limit == 1) {
                EXPECT_EQ(server_->RangeHeaders(), std::vector<std::string>{""})
                    << "the length probe's reply is the whole download";
            }
            const std::vector<Report> reports = log.Reports();
            ExpectSteadyProgress(reports);
            EXPECT_EQ(reports.back().total, static_cast<int64_t>(size));
            EXPECT_EQ(reports.back().done, static_cast<int64_t>(size));
        }
    }
}

TEST_F(DownloaderTest, TheFileStartsAsRunsOfWholePartsCoveringItOnce) {
    const int64_t size = 10 * kPartSize - 100;
    Serve(static_cast<size_t>(size));
    // Every body waits a little, so that all first requests are in before any run ends (a
    // worker that finishes early may then take over half of another run).
    server_->SetFaults({.stall = std::chrono::milliseconds(200)});
    ReportLog log;
    ASSERT_GT(StartJob(4, log), 0);
    ASSERT_EQ(log.WaitForEnd(), kReportDone);
    EXPECT_TRUE(ReadFile(Target()) == body_);
    // The probe's reply serves as the first run, parts 1-2; the Range lines end where the runs'
    // last parts nominally end.
    const std::vector<std::string> requests = server_->RangeHeaders();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(Sorted({requests.begin(), requests.begin() + 4}),
              Sorted({"", RangeOf(2 * kPartSize, 5 * kPartSize - 1),
                      RangeOf(5 * kPartSize, 7 * kPartSize - 1),
                      RangeOf(7 * kPartSize, 10 * kPartSize - 1)}));
    // A byte written twice would be counted twice.
    EXPECT_EQ(log.Reports().back().done, size);
    ExpectSteadyProgress(log.Reports());
}

TEST_F(DownloaderTest, TheRangedRunsUseConnectionsOpenedWhileTheProbeWaits) {
    // Every header block comes 30 ms late, as over a long path: the HEADs made alongside the
    // probe end with it, and each ranged run asks on one of their connections instead of
    // opening its own. Runs of one part each, so that none is taken over.
    Serve(static_cast<size_t>(4 * kPartSize));
    server_->SetFaults({.headDelay = std::chrono::milliseconds(30)});
    ReportLog log;
    ASSERT_GT(StartJob(4, log), 0);
    ASSERT_EQ(log.WaitForEnd(), kReportDone);
    EXPECT_TRUE(ReadFile(folder_.Path() / "file.bin") == body_);
    EXPECT_EQ(server_->HeadRequests(), 3);
    EXPECT_EQ(server_->RangeHeaders().size(), 4u);
    EXPECT_EQ(server_->Connections(), 4);
}

TEST_F(DownloaderTest, TheFirstRunTakesAPartMoreWhenTheOthersWaitLongForTheirFirstByte) {
    // The probe's header block comes 40 ms late, as over a long path: its reply, read on as the
    // first run, would end well before the ranged runs, so it takes a part more, unless the
    // runs are shorter than four parts. (How long a loopback probe takes is not up to the test.)
    const struct {
        int64_t parts;
        std::vector<int64_t> rangedBounds;  // where the ranged runs start and end, in parts
    } cases[] = {{16, {5, 8, 12, 16}}, {15, {3, 7, 11, 15}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.parts) + " parts");
        const int64_t size = c.parts * kPartSize;
        Serve(static_cast<size_t>(size));
        server_->SetFaults(
            {.stall = std::chrono::milliseconds(200), .headDelay = std::chrono::milliseconds(40)});
        ReportLog log;
        const std::string name = std::to_string(c.parts) + ".bin";
        ASSERT_GT(StartJob(4, log, name), 0);
        ASSERT_EQ(log.WaitForEnd(), kReportDone);
        EXPECT_TRUE(ReadFile(folder_.Path() / name) == body_);
        EXPECT_EQ(log.Reports().back().done, size);
        std::vector<std::string> expected = {""};
        for (size_t i = 0; i + 1 < c.rangedBounds.size(); ++i) {
            expected.push_back(
                RangeOf(c.rangedBounds[i] * kPartSize, c.rangedBounds[i + 1] * kPartSize - 1));
        }
        const std::vector<std::string> requests = server_->RangeHeaders();
        ASSERT_GE(requests.size(), 4u);
        EXPECT_EQ(Sorted({requests.begin(), requests.begin() + 4}), Sorted(expected));
    }
}

TEST_F(DownloaderTest, RequestsCarryTheHeaderBlockAndExactRangeLines) {
    const std::string body = PatternBody(kPartSize + 1);
    const struct {
        int32_t limit;
        std::vector<std::string> rangeLines;
    } cases[] = {
        {1, {""}},
        {2, {"", "Range:bytes=1048576-2097151"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        RawCaptureServer raw(body);
        ReportLog log;
        Text target = Target("limit" + std::to_string(c.limit) + ".bin");
        ASSERT_GT(downloader_->Start(raw.Url(), target, c.limit, log.Callback(), 1), 0);
        ASSERT_EQ(log.WaitForEnd(), kReportDone);
        EXPECT_TRUE(ReadFile(target) == body);
        EXPECT_EQ(log.Reports().back().done, static_cast<int64_t>(kPartSize + 1));

        const auto requests = raw.Requests();
        const std::vector<std::string> block = {
            "Accept: */*", "Accept-Language: zh-cn", "Accept-Encoding: gzip, deflate",
            "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR "
            "1.1.4322)"};
        std::vector<std::string> rangeLines;
        int32_t warmUps = 0;
        for (const auto& request : requests) {
            for (const auto& line : block) {
                EXPECT_NE(std::find(request.begin(), request.end(), line), request.end()) << line;
            }
            // A HEAD per further run opens its connection while the probe waits.
            if (request[0] == "HEAD /file.bin HTTP/1.1") {
                ++warmUps;
                continue;
            }
            EXPECT_EQ(request[0], "GET /file.bin HTTP/1.1");
            std::string range;
            for (const auto& line : request) {
                if (line.rfind("Range", 0) == 0) range = line;
            }
            rangeLines.push_back(range);
        }
        // The first is the length probe, which asks for no range.
        EXPECT_EQ(rangeLines, c.rangeLines);
        EXPECT_EQ(warmUps, c.limit - 1);
    }
}

TEST_F(DownloaderTest, TheThreadLimitBoundsTheWorkers) {
    // Runs of one part each, so that no worker takes over another's.
    const struct {
        int32_t limit;
        int64_t parts;
        int peak;
    } cases[] = {{4, 3, 3}, {1, 3, 1}, {2, 2, 2}};
    // A run retried after a stall would overlap the reply the server has not yet seen go: on a
    // loaded machine the 300 ms stalls below must not come near the stall limit.
    DownloadSettings settings = QuickSettings();
    settings.stallTimeout = std::chrono::seconds(10);
    downloader_ = std::make_unique<MultiPartDownloader>(settings);
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        Serve(static_cast<size_t>(c.parts * kPartSize - 10));
        // Slow replies overlap as much as the limit lets them.
        server_->SetFaults({.stall = std::chrono::milliseconds(300)});
        ReportLog log;
        ASSERT_GT(StartJob(c.limit, log, "limit" + std::to_string(c.limit) + ".bin"), 0);
        ASSERT_EQ(log.WaitForEnd(), kReportDone);
        EXPECT_EQ(server_->PeakBodyReplies(), c.peak);
    }
}

TEST_F(DownloaderTest, AWorkerDoneEarlyTakesOverTheBackHalfOfASlowRun) {
    const int64_t size = 6 * kPartSize;
    Serve(static_cast<size_t>(size));
    // The second run (parts 4-6) crawls; the first, the probe's reply, is done at once.
    server_->SetFaults({.slowRangeFrom = 3 * kPartSize});
    ReportLog log;
    ASSERT_GT(StartJob(2, log), 0);
    ASSERT_EQ(log.WaitForEnd(), kReportDone);
    EXPECT_TRUE(ReadFile(Target()) == body_);
    EXPECT_EQ(log.Reports().back().done, size) << "every byte counted once";
    ExpectSteadyProgress(log.Reports());
    // Part 4 stays with the slow run's owner; the free worker takes over later parts of it
    // (part 6, then part 5 on a quiet machine; how many depends on how fast the owner goes).
    const std::vector<std::string> ranges = server_->RangeHeaders();
    ASSERT_GE(ranges.size(), 3u) << "no worker took over part of the slow run";
    EXPECT_EQ(ranges[0], "");
    EXPECT_EQ(ranges[1], RangeOf(3 * kPartSize, 6 * kPartSize - 1));
    for (size_t i = 2; i < ranges.size(); ++i) {
        bool onPartBounds = false;
        for (int64_t first = 4; first <= 5 && !onPartBounds; ++first) {
            for (int64_t end = first + 1; end <= 6 && !onPartBounds; ++end) {
                onPartBounds = ranges[i] == RangeOf(first * kPartSize, end * kPartSize - 1);
            }
        }
        EXPECT_TRUE(onPartBounds) << ranges[i] << " is not a take-over of parts 5-6";
    }
}

TEST_F(DownloaderTest, PartsFollowTheRedirectedAddress) {
    Serve(2 * kPartSize + 3);
    ReportLog log;
    Text target = Target();
    ASSERT_GT(downloader_->Start(server_->Url("/redirect/file.bin"), target, 2, log.Callback(), 1),
              0);
    ASSERT_EQ(log.WaitForEnd(), kReportDone);
    EXPECT_TRUE(ReadFile(target) == body_);
}

TEST_F(DownloaderTest, ADriveLetterPathLandsUnderTheDriveRoot) {
    Serve(1000);
    DownloadSettings settings = QuickSettings();
    settings.paths = {folder_.Path()};
    downloader_ = std::make_unique<MultiPartDownloader>(settings);
    std::filesystem::create_directories(folder_.Path() / "音乐下载地址");
    ReportLog log;
    Text target = Utf8ToGbk("D:\\音乐下载地址\\歌《凉凉》.MP3");
    ASSERT_GT(downloader_->Start(server_->Url(), target, 1, log.Callback(), 1), 0);
    ASSERT_EQ(log.WaitForEnd(), kReportDone);
    EXPECT_TRUE(ReadFile(folder_.Path() / "音乐下载地址" / "歌《凉凉》.MP3") == body_);
}

TEST_F(DownloaderTest, AFolderTargetIsNamedByTheServer) {
    Serve(10);
    server_->SetFaults({.contentLocation = "/media/named.mp3"});
    ReportLog log;
    Text target = folder_.Path().string();
    ASSERT_GT(downloader_->Start(server_->Url("/x/y.bin?q=1"), target, 1, log.Callback(), 1), 0);
    EXPECT_EQ(target, folder_.Path().string() + "\\named.mp3");
    ASSERT_EQ(log.WaitForEnd(), kReportDone);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"named.mp3"});
}

TEST_F(DownloaderTest, TwoJobsAtOnceEachWriteTheRowThatStartedThem) {
    Serve(3 * kPartSize);
    RowStore rows(6);
    for (const char* number : {"1", "2", "3"}) rows.Append(number);
    RowProgress progress(rows, SongColumn::kStatus);
    ReportLog logs[2];
    const int32_t startedFrom[2] = {2, 0};
    for (int i = 0; i < 2; ++i) {
        ProgressCallback toRow = progress.ForRowId(rows.RowId(startedFrom[i]));
        ProgressCallback toLog = logs[i].Callback();
        Text target = Target("song" + std::to_string(i) + ".mp3");
        ASSERT_GT(downloader_->Start(
                      server_->Url(), target, 2,
                      [toRow, toLog](int32_t job, int32_t status, int64_t total, int64_t done) {
                          toRow(job, status, total, done);
                          toLog(job, status, total, done);
                      },
                      1),
                  0);
    }
    for (ReportLog& log : logs) ASSERT_EQ(log.WaitForEnd(), kReportDone);
    EXPECT_EQ(rows.Cell(2, SongColumn::kStatus), Utf8ToGbk("下载完成"));
    EXPECT_EQ(rows.Cell(0, SongColumn::kStatus), Utf8ToGbk("下载完成"));
    EXPECT_EQ(rows.Cell(1, SongColumn::kStatus), "");
}

TEST_F(DownloaderTest, JobsOneAfterAnotherShareAConnection) {
    Serve(static_cast<size_t>(kPartSize + 5));
    // Two downloaders on one shelf, as a queue's runs are; the second job's probe goes over
    // the connection the first job's reply left open.
    auto shelf = std::make_shared<ConnectionShelf>();
    downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings(), shelf);
    ReportLog first;
    ASSERT_GT(StartJob(1, first, "a.bin"), 0);
    ASSERT_EQ(first.WaitForEnd(), kReportDone);
    EXPECT_EQ(shelf->Size(), 1u);
    downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings(), shelf);
    ReportLog second;
    ASSERT_GT(StartJob(1, second, "b.bin"), 0);
    ASSERT_EQ(second.WaitForEnd(), kReportDone);
    EXPECT_EQ(server_->Connections(), 1);
    // A stopped job's reply was cut off: its connection is closed, not shelved.
    server_->SetFaults({.bytesPerSecond = 256 * 1024});
    shelf = std::make_shared<ConnectionShelf>();
    downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings(), shelf);
    ReportLog stopped;
    const int32_t job = StartJob(1, stopped, "c.bin");
    ASSERT_GT(job, 0);
    ASSERT_TRUE(downloader_->Stop(job));
    downloader_.reset();
    EXPECT_EQ(shelf->Size(), 0u);
}

TEST_F(DownloaderTest, JobsAreNumberedInCallOrder) {
    Serve(100);
    ReportLog first;
    ReportLog second;
    const int32_t a = StartJob(1, first, "a.bin");
    const int32_t b = StartJob(1, second, "b.bin");
    EXPECT_EQ(b, a + 1);
    ASSERT_EQ(first.WaitForEnd(), kReportDone);
    ASSERT_EQ(second.WaitForEnd(), kReportDone);
    EXPECT_EQ(first.Reports().front().job, a);
    EXPECT_EQ(second.Reports().front().job, b);
    EXPECT_EQ(downloader_->JobTable(), (std::vector<int32_t>{a, b}));
}

}  // namespace
}  // namespace tunelark::test
