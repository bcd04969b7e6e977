#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "download/PartFile.h"
#include "download/PartRecord.h"
#include "tests/download/DownloaderFixture.h"

namespace tunelark::test {
namespace {

namespace fs = std::filesystem;

class BeforeCommitTest : public DownloaderFixture {
protected:
    // A file of a few parts from a server that gives a validator, so that parts are recorded.
    void ServeRecorded() {
        Serve(3 * kPartSize + 11);
        server_->SetFaults({.etag = kTag});
    }

    [[nodiscard]] fs::path Temporary() const { return PartFile::FirstTemporaryName(Target()); }

    // What the record beside the temporary file claims; -1 when there is none.
    [[nodiscard]] int64_t Claimed() const {
        auto read = ReadRecord(RecordPathOf(Temporary()));
        const auto* record = std::get_if<PartRecord>(&read);
        return record ? record->DoneBytes() : -1;
    }

    int32_t StartWith(ReportLog& log, BeforeCommit hook, int32_t limit = 2) {
        Text target = Target();
        return downloader_->Start(server_->Url(), target, limit, log.Callback(), 1,
                                  std::move(hook));
    }
};

TEST_F(BeforeCommitTest, RunsOnTheCompleteFileBeforeItTakesItsName) {
    Serve(2 * kPartSize + 7);
    ReportLog log;
    std::atomic<int> runs{0};
    bool sawWholeFile = false;
    bool targetAbsent = false;
    Text target = Target();
    const auto hook = [&](const fs::path& temporary, std::stop_token) {
        ++runs;
        sawWholeFile = ReadFile(temporary) == body_;
        targetAbsent = !fs::exists(Target());
        // What it does to the file (here: a header in front) is what lands under the name.
        std::ofstream(temporary, std::ios::binary | std::ios::trunc) << "HEAD" << body_;
        // The end report has not been made yet.
        EXPECT_TRUE(log.Reports().empty() || log.Reports().back().status == kReportProgress);
        return CommitStep{};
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
                                 [&runs](const fs::path&, std::stop_token) {
                                     ++runs;
                                     return CommitStep{};
                                 }),
              0);
    EXPECT_EQ(log.WaitForEnd(std::chrono::seconds(30)), kReportFailed);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(BeforeCommitTest, ItsAnswerDecidesHowTheJobEnds) {
    const fs::path other = folder_.Path() / "file.m4a";
    const struct {
        const char* name;
        CommitStep step;
        int32_t end;                     // the end report
        std::string reason;              // FailureReason afterwards
        std::vector<std::string> names;  // in the folder afterwards
        bool otherIsTheFile;             // file.m4a was replaced by the file
    } cases[] = {
        // A damaged or wrong file is not continued: the next start fetches it anew.
        {"failed",
         {Failure::Failed("not media"), {}},
         kReportFailed,
         "not media",
         {"file.m4a"},
         false},
        {"another name", {std::nullopt, other}, kReportDone, "", {"file.m4a"}, true},
        // Cancelled with no stop asked: a failure, but the bytes stay for the next start.
        {"cancelled unasked",
         {Failure::Cancelled(), {}},
         kReportFailed,
         kCancelledReason,
         {"file.bin.part", "file.bin.part.record", "file.m4a"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServeRecorded();
        std::ofstream(other, std::ios::binary) << "earlier";
        int64_t claimedDuring = -1;
        ReportLog log;
        const int32_t job = StartWith(log, [&](const fs::path&, std::stop_token) {
            claimedDuring = Claimed();
            return c.step;
        });
        ASSERT_GT(job, 0);
        ASSERT_EQ(log.WaitForEnd(), c.end);
        EXPECT_EQ(claimedDuring, static_cast<int64_t>(body_.size()))
            << "the record claims the whole file while the step runs";
        EXPECT_EQ(downloader_->FailureReason(job), c.reason);
        downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings());
        EXPECT_EQ(folder_.Names(), c.names);
        EXPECT_TRUE(ReadFile(other) == (c.otherIsTheFile ? body_ : "earlier"));
        if (c.step.failure && c.step.failure->kind == FailureKind::Failed) {
            // The retry keeps nothing of the refused file and asks for it from its first byte.
            const size_t before = server_->RangeHeaders().size();
            ReportLog again;
            const int32_t retry = StartWith(again, {}, 1);
            ASSERT_GT(retry, 0);
            EXPECT_EQ(downloader_->Beginning(retry).keptBytes, 0);
            ASSERT_EQ(again.WaitForEnd(), kReportDone);
            EXPECT_EQ(server_->RangeHeaders().size(), before + 1);
            EXPECT_EQ(server_->RangeHeaders().back(), "");
            EXPECT_TRUE(ReadFile(Target()) == body_);
        }
        for (const auto& name : folder_.Names()) fs::remove(folder_.Path() / name);
        // Its connections go with it, so the server's end need not wait for them.
        downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings());
    }
}

TEST_F(BeforeCommitTest, AStopDuringItKeepsTheWholeFileAndTheNextStartCommitsItWithoutARequest) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "the downloader destroyed" : "Stop");
        ServeRecorded();
        std::promise<void> entered;
        std::atomic<bool> sawStop{false};
        int64_t claimedDuring = -1;
        // Waits (a long check of the file, say) until its stop comes.
        const auto waiting = [&](const fs::path&, std::stop_token stop) {
            claimedDuring = Claimed();
            entered.set_value();
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            (void)never.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; });
            sawStop = stop.stop_requested();
            return CommitStep{Failure::Cancelled(), {}};
        };
        ReportLog first;
        const int32_t job = StartWith(first, waiting);
        ASSERT_GT(job, 0);
        ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(20)),
                  std::future_status::ready);
        EXPECT_EQ(claimedDuring, static_cast<int64_t>(body_.size()));
        const auto stopped = std::chrono::steady_clock::now();
        if (!destroy) {
            ASSERT_TRUE(downloader_->Stop(job));
        }
        downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings());
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
        EXPECT_TRUE(sawStop);
        EXPECT_FALSE(HasReport(first.Reports(), kReportDone));
        EXPECT_FALSE(HasReport(first.Reports(), kReportFailed)) << "a stop, not a failure";
        EXPECT_EQ(folder_.Names(),
                  (std::vector<std::string>{"file.bin.part", "file.bin.part.record"}));
        EXPECT_EQ(Claimed(), static_cast<int64_t>(body_.size()));

        // The server now fails every request: the next start must not need one.
        server_->SetFaults({.status = 500, .etag = kTag});
        const size_t gets = server_->RangeHeaders().size();
        const int heads = server_->HeadRequests();
        bool checkedWholeFile = false;
        ReportLog second;
        const int32_t again = StartWith(
            second,
            [&](const fs::path& temporary, std::stop_token) {
                checkedWholeFile = ReadFile(temporary) == body_;
                return CommitStep{};
            },
            4);
        ASSERT_GT(again, 0) << downloader_->FailureReason(again);
        const JobBeginning beginning = downloader_->Beginning(again);
        EXPECT_EQ(beginning.keptBytes, static_cast<int64_t>(body_.size()));
        EXPECT_EQ(beginning.totalBytes, static_cast<int64_t>(body_.size()));
        ASSERT_EQ(second.WaitForEnd(), kReportDone) << downloader_->FailureReason(again);
        EXPECT_TRUE(checkedWholeFile);
        EXPECT_EQ(second.Reports().back().done, static_cast<int64_t>(body_.size()));
        EXPECT_TRUE(ReadFile(Target()) == body_);
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"file.bin"});
        EXPECT_EQ(server_->RangeHeaders().size(), gets) << "no request";
        EXPECT_EQ(server_->HeadRequests(), heads) << "no connection opened ahead";
        fs::remove(Target());
    }
}

}  // namespace
}  // namespace tunelark::test
