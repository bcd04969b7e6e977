/*
 * Tests that a reply screen set in JobOptions sees the reply's content type, its first bytes and
 * the file's total size exactly once, and that its answer decides the job. A refusal fails the job
 * within seconds, leaves no temporary file or record, and closes the connections after a small
 * part of the body. An accepted reply gives a byte-exact copy. Screen records each call under a
 * mutex, and StartScreened passes its function into a job on the fixture's server. The last test
 * seeds a temporary file and record to show that kept starting bytes are not screened again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "download/PartFile.h"
#include "download/PartRecord.h"
#include "tests/download/DownloaderFixture.h"

namespace tunelark::test {
namespace {

namespace fs = std::filesystem;

// A screen that notes what it was shown and refuses or accepts it.
class Screen final {
public:
    explicit Screen(StepFailure answer = std::nullopt) : answer_(std::move(answer)) {}

    [[nodiscard]] ReplyScreen Function() {
        // The lambda captures this, so the Screen must outlive every job holding the function;
        // each loop replaces downloader_ before its Screen leaves scope.
        return [this](std::string_view type, std::string_view first, int64_t total) {
            std::lock_guard lock(mutex_);
            ++calls_;
            type_ = type;
            first_ = first;
            total_ = total;
            // Every call returns the same answer; the default empty answer lets the reply through,
            // as the accepted-reply test's Done ending shows.
            return answer_;
        };
    }
    [[nodiscard]] int Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // What the last call was shown.
    [[nodiscard]] std::string Type() const {
        std::lock_guard lock(mutex_);
        return type_;
    }
    [[nodiscard]] std::string First() const {
        std::lock_guard lock(mutex_);
        return first_;
    }
    [[nodiscard]] int64_t Total() const {
        std::lock_guard lock(mutex_);
        return total_;
    }

private:
    const StepFailure answer_;
    mutable std::mutex mutex_;
    int calls_ = 0;
    std::string type_;
    std::string first_;
    int64_t total_ = 0;
};

class ScreenReplyTest : public DownloaderFixture {
protected:
    // Returns the job number from Start, which the tests require to be positive; the screen's
    // function is moved into the options.
    int32_t StartScreened(int32_t limit, ReportLog& log, Screen& screen) {
        Text target = Target();
        JobOptions options;
        options.screenReply = screen.Function();
        return downloader_->Start(server_->Url(), target, limit, log.Callback(), 1, {},
                                  std::move(options));
    }
};

TEST_F(ScreenReplyTest, ARefusedReplyEndsTheJobAfterItsFirstBytes) {
    // 50 MB at 1 MB/s per connection: the body would take 12.5 s at limit 4, 50 s at limit 1.
    Serve(50'000'000);
    // BodyBytesSent is cumulative over the server's life, so each case compares against the total
    // left by the case before.
    int64_t sent = 0;
    const struct {
        const char* name;
        int32_t limit;
        int plainStatus;  // 203: the probe's body is not the file, a ranged run begins it
    } cases[] = {
        {"the probe's reply read on", 1, 0},
        {"beside ranged runs", 4, 0},
        {"a ranged run from byte 0", 1, 203},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At 1 MB/s the whole body cannot arrive within the 5 s bound below, so a job that read it
        // all before refusing would fail that check.
        server_->SetFaults({.plainStatus = c.plainStatus, .bytesPerSecond = 1'000'000});
        Screen screen(Failure::Failed("a web page, not the file"));
        ReportLog log;
        const auto started = std::chrono::steady_clock::now();
        const int32_t job = StartScreened(c.limit, log, screen);
        ASSERT_GT(job, 0) << downloader_->FailureReason(1);
        // The wait allows 10 s, but the bound on the next line still demands an end within 5 s.
        ASSERT_EQ(log.WaitForEnd(std::chrono::seconds(10)), kReportFailed);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(downloader_->FailureReason(job), "a web page, not the file");
        EXPECT_EQ(screen.Calls(), 1);
        EXPECT_EQ(screen.Type(), "application/octet-stream");
        EXPECT_TRUE(screen.First() == body_.substr(0, kScreenBytes));
        // The total is the whole body's size even in the third case, where the screened bytes come
        // from a ranged run.
        EXPECT_EQ(screen.Total(), static_cast<int64_t>(body_.size()));
        // A fresh downloader replaces the old one before the folder is listed and the server is
        // waited on.
        downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings());
        EXPECT_TRUE(folder_.Names().empty()) << "no temporary file, no record";
        // The connections were closed early: the server sent a sliver of the body.
        ASSERT_TRUE(server_->WaitForNoBody(std::chrono::seconds(10)));
        // Less than two parts' worth of body may go out per case, far below the 50 MB a full read
        // would send.
        EXPECT_LT(server_->BodyBytesSent() - sent, 2 * kPartSize);
        sent = server_->BodyBytesSent();
    }
}

TEST_F(ScreenReplyTest, AnAcceptedReplyDownloadsByteForByte) {
    const struct {
        const char* name;
        size_t size;
        int32_t limit;
        int plainStatus;
    } cases[] = {
        {"runs", 3 * kPartSize + 7, 2, 0},
        {"shorter than the screened bytes", 100, 1, 0},
        {"a ranged run from byte 0", 2 * kPartSize, 1, 203},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case serves a body of its own size, so body_ and Target() hold that case's data.
        Serve(c.size);
        // SetFaults replaces every fault at once, so only plainStatus differs from a well-behaved
        // server here.
        server_->SetFaults({.plainStatus = c.plainStatus});
        Screen screen;
        ReportLog log;
        const int32_t job = StartScreened(c.limit, log, screen);
        ASSERT_GT(job, 0);
        ASSERT_EQ(log.WaitForEnd(), kReportDone) << downloader_->FailureReason(job);
        EXPECT_EQ(screen.Calls(), 1);
        // substr clamps to the body's length: in the 100-byte case the screen must see all 100
        // bytes, even if kScreenBytes is larger.
        EXPECT_TRUE(screen.First() == body_.substr(0, kScreenBytes));
        EXPECT_TRUE(ReadFile(Target()) == body_);
        // The file is removed so the next case downloads afresh instead of finding a target
        // already there.
        fs::remove(Target());
        // Its connections go with it, so the server's end need not wait for them.
        downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings());
    }
}

// Kept bytes that hold the file's start were screened when they came; without them, the run
// that fetches the start is screened, and a refusal drops what was kept too.
TEST_F(ScreenReplyTest, AContinuationIsScreenedOnlyWhenItFetchesTheFilesStart) {
    const struct {
        const char* name;
        std::vector<bool> kept;
        int32_t end;
        int calls;
        std::vector<std::string> names;
    } cases[] = {
        {"the start kept", {true, false, true, true}, kReportDone, 0, {"file.bin"}},
        {"the start missing", {false, true, true, false}, kReportFailed, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(4 * kPartSize);
        // The ETag equals the tag stored in the record, so the kept parts match what the server
        // now describes.
        server_->SetFaults({.etag = kTag});
        const fs::path temporary = PartFile::FirstTemporaryName(Target());
        std::string onDisk = body_;
        // Parts not kept are zero-filled, e.g. {false, true, true, false} blanks bytes [0,
        // kPartSize) and [3·kPartSize, 4·kPartSize), so they hold no real data.
        for (size_t part = 0; part < c.kept.size(); ++part) {
            if (!c.kept[part]) onDisk.replace(part * kPartSize, kPartSize, kPartSize, '\0');
        }
        std::ofstream(temporary, std::ios::binary) << onDisk;
        PartRecord record{server_->Url(), Target(),   static_cast<int64_t>(body_.size()),
                          kPartSize,      {kTag, ""}, c.kept};
        // WriteRecord yields false when it succeeds, as this assertion requires.
        ASSERT_FALSE(WriteRecord(RecordPathOf(temporary), record));

        Screen screen(Failure::Failed("refused"));
        ReportLog log;
        const int32_t job = StartScreened(1, log, screen);
        ASSERT_GT(job, 0) << downloader_->FailureReason(1);
        // Both cases resume with some kept bytes; only whether part 0 is among them changes the
        // outcome.
        EXPECT_GT(downloader_->Beginning(job).keptBytes, 0);
        ASSERT_EQ(log.WaitForEnd(), c.end) << downloader_->FailureReason(job);
        // When the start was kept, the screen is never called and the job completes from the
        // server's ranges.
        EXPECT_EQ(screen.Calls(), c.calls);
        downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings());
        // After a refusal the folder is empty: the kept temporary file and its record are dropped
        // along with the job.
        EXPECT_EQ(folder_.Names(), c.names);
        if (c.end == kReportDone) {
            EXPECT_TRUE(ReadFile(Target()) == body_);
        }
        // The folder is emptied so the next case starts with only the files it writes itself.
        for (const auto& name : folder_.Names()) fs::remove(folder_.Path() / name);
    }
}

}  // namespace
}  // namespace tunelark::test
