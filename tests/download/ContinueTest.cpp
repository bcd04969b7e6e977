#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "download/PartFile.h"
#include "download/PartRecord.h"
#include "platform/Stop.h"
#include "tests/download/DownloaderFixture.h"

namespace tunelark::test {
namespace {

// Another version of a file of `parts` parts: other bytes at every offset.
std::string OtherVersion(int64_t parts) {
    std::string other = PatternBody(static_cast<size_t>(parts * kPartSize));
    std::reverse(other.begin(), other.end());
    return other;
}

class ContinueTest : public DownloaderFixture {
protected:
    // A served file of `parts` parts whose replies crawl, so that a job can be stopped midway.
    void ServeSlowly(int64_t parts, const ServerFaults& more = {}) {
        Serve(static_cast<size_t>(parts * kPartSize));
        ServerFaults faults = more;
        faults.etag = more.etag.empty() ? kTag : more.etag;
        faults.slowRangeFrom = 0;
        faults.slowPause = std::chrono::milliseconds(4);
        server_->SetFaults(faults);
    }

    // Starts a job, lets `bytes` arrive, stops it, and waits for its threads.
    void StopAfter(int32_t limit, int64_t bytes) {
        ReportLog log;
        const int32_t job = StartJob(limit, log);
        ASSERT_GT(job, 0);
        ASSERT_TRUE(log.WaitForBytes(bytes));
        ASSERT_TRUE(downloader_->Stop(job));
        downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings());
    }

    // Runs a job to its end; its beginning and the server's requests meanwhile.
    JobBeginning Finish(int32_t limit, size_t& firstRequest, JobOptions options = {}) {
        firstRequest = server_->RangeHeaders().size();
        ReportLog log;
        Text target = Target();
        const int32_t job =
            downloader_->Start(server_->Url(), target, limit, log.Callback(), 1, {}, options);
        EXPECT_GT(job, 0) << downloader_->FailureReason(job);
        // A continuation keeps the record that claims the kept parts from its start on (a
        // crash then loses nothing), a new start drops the stale one.
        const bool recorded = std::filesystem::exists(RecordPathOf(Temporary()));
        EXPECT_EQ(recorded, downloader_->Beginning(job).keptBytes > 0);
        EXPECT_EQ(log.WaitForEnd(), kReportDone) << downloader_->FailureReason(job);
        return downloader_->Beginning(job);
    }

    // Every reply comes at 3 MB/s and breaks off after 1.5 parts, half a second in, so that the
    // job asks again: with "/old.bin" dead by then (Expire), the address has expired midway.
    void ExpireMidway(int64_t parts) {
        Serve(static_cast<size_t>(parts * kPartSize));
        server_->SetFaults({.dropAfterBytes = kPartSize + kPartSize / 2,
                            .dropReplies = 2,
                            .etag = kTag,
                            .bytesPerSecond = kExpiringRate});
    }
    void Expire() {
        server_->SetFaults(
            {.etag = kTag, .bytesPerSecond = kExpiringRate, .deadPaths = {"/old.bin"}});
    }
    static constexpr int64_t kExpiringRate = 3'000'000;

    // Fresh addresses ("/fresh.bin"), counted.
    JobOptions FreshOnes(std::atomic<int>& asked) const {
        return {.continueKept = true, .freshAddress = [this, &asked] {
                    ++asked;
                    return server_->Url("/fresh.bin");
                }};
    }
    // A job on "/old.bin", the address that expires.
    int32_t StartOld(int32_t limit, ReportLog& log, JobOptions options) {
        Text target = Target();
        return downloader_->Start(server_->Url("/old.bin"), target, limit, log.Callback(), 1, {},
                                  std::move(options));
    }

    [[nodiscard]] std::filesystem::path Temporary() const {
        return PartFile::FirstTemporaryName(Target());
    }
};

TEST_F(ContinueTest, AStoppedJobKeepsItsPartsAndTheNextStartAsksOnlyForTheRest) {
    for (const int32_t limit : {1, 3}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        ServeSlowly(8);
        StopAfter(limit, 3 * kPartSize);
        ASSERT_TRUE(std::filesystem::exists(Temporary()));
        auto kept = ReadRecord(RecordPathOf(Temporary()));
        ASSERT_TRUE(std::holds_alternative<PartRecord>(kept));
        const int64_t claimed = std::get<PartRecord>(kept).DoneBytes();
        EXPECT_GE(claimed, kPartSize) << "the parts on disk are claimed";

        server_->SetFaults({.etag = kTag});
        size_t first = 0;
        const JobBeginning beginning = Finish(limit, first);
        EXPECT_EQ(beginning.keptBytes, claimed);
        EXPECT_EQ(beginning.totalBytes, static_cast<int64_t>(body_.size()));
        EXPECT_EQ(beginning.restartReason, "");
        EXPECT_TRUE(ReadFile(Target()) == body_);
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"file.bin"}) << "record gone";
        // Every request of the continuation carries the validator, and none asks for a claimed
        // part again; at limit 1 the probe's own reply brings the rest.
        const auto ranges = server_->RangeHeaders();
        const auto ifRanges = server_->IfRangeHeaders();
        const auto& done = std::get<PartRecord>(kept).done;
        if (limit == 1) {
            EXPECT_EQ(ranges.size() - first, 1u);
        }
        for (size_t i = first; i < ranges.size(); ++i) {
            EXPECT_EQ(ifRanges[i], kTag) << ranges[i];
            const int64_t from = std::stoll(ranges[i].substr(ranges[i].find('=') + 1));
            EXPECT_FALSE(done[static_cast<size_t>(from / kPartSize)]) << ranges[i];
        }
        std::filesystem::remove(Target());
    }
}

TEST_F(ContinueTest, AChangedOrUnknownFileStartsOverAndSaysWhy) {
    using Damage = std::function<void(const std::filesystem::path& record)>;
    const struct {
        const char* name;
        int64_t parts;        // of the file the continuation finds (another version: not 0)
        ServerFaults second;  // how the server answers it
        Damage damage;        // what happens to the kept record meanwhile
    } cases[] = {
        {"another ETag", 6, {.etag = "\"v2\""}, nullptr},
        {"another length", 9, {.etag = kTag}, nullptr},
        {"no ETag now, another date",
         6,
         {.lastModified = "Sun, 13 Dec 2026 00:00:00 GMT"},
         nullptr},
        {"damaged record",
         0,
         {},
         [](const std::filesystem::path& record) {
             std::ofstream(record, std::ios::binary | std::ios::app) << "x";
         }},
        {"record of another target",
         0,
         {},
         [](const std::filesystem::path& record) {
             auto read = std::get<PartRecord>(ReadRecord(record));
             read.target += ".other";
             ASSERT_FALSE(WriteRecord(record, read));
         }},
        {"temporary file cut short",
         0,
         {},
         [](const std::filesystem::path& record) {
             std::filesystem::path file = record;
             std::filesystem::resize_file(file.replace_extension(), kPartSize);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServeSlowly(6, {.lastModified = "Sat, 12 Dec 2026 00:00:00 GMT"});
        StopAfter(1, 2 * kPartSize);
        ASSERT_TRUE(std::filesystem::exists(RecordPathOf(Temporary())));
        if (c.damage) c.damage(RecordPathOf(Temporary()));
        if (c.parts > 0) {
            // Another version of the file, behind another server: the address does not decide.
            const std::string changed = OtherVersion(c.parts);
            body_ = changed;
            server_ = std::make_unique<TestServer>(body_);
            server_->SetFaults(c.second);
        } else {
            server_->SetFaults({.etag = kTag, .lastModified = "Sat, 12 Dec 2026 00:00:00 GMT"});
        }
        size_t first = 0;
        const JobBeginning beginning = Finish(1, first);
        EXPECT_EQ(beginning.keptBytes, 0);
        EXPECT_NE(beginning.restartReason, "");
        EXPECT_TRUE(ReadFile(Target()) == body_) << "the new file, not a mix";
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"file.bin"});
        std::filesystem::remove(Target());
    }
}

TEST_F(ContinueTest, BytesKeptUnderASecondTemporaryNameAreContinuedAndTheRestCleanedUp) {
    ServeSlowly(8);
    // The first job holds "file.bin.part", so the second one onto the same target writes
    // "file.bin.1.part"; each is stopped with its parts kept, the second with more of them.
    ReportLog first;
    ReportLog second;
    const int32_t holder = StartJob(1, first);
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(first.WaitForBytes(kPartSize + kPartSize / 2));
    const int32_t other = StartJob(1, second);
    ASSERT_GT(other, 0);
    ASSERT_TRUE(downloader_->Stop(holder));
    ASSERT_TRUE(second.WaitForBytes(3 * kPartSize + kPartSize / 2));
    ASSERT_TRUE(downloader_->Stop(other));
    downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings());
    const std::filesystem::path secondName = PartFile::TemporaryName(Target(), 1);
    auto kept = ReadRecord(RecordPathOf(secondName));
    ASSERT_TRUE(std::holds_alternative<PartRecord>(kept));
    ASSERT_TRUE(std::filesystem::exists(RecordPathOf(Temporary())));
    EXPECT_TRUE(MultiPartDownloader::HasKept(Target(), {}));

    server_->SetFaults({.etag = kTag});
    ReportLog log;
    Text target = Target();
    const int32_t job = downloader_->Start(server_->Url(), target, 1, log.Callback(), 1);
    ASSERT_GT(job, 0);
    EXPECT_EQ(downloader_->Beginning(job).keptBytes, std::get<PartRecord>(kept).DoneBytes())
        << "the one that claims the most";
    ASSERT_EQ(log.WaitForEnd(), kReportDone) << downloader_->FailureReason(job);
    EXPECT_TRUE(ReadFile(Target()) == body_);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"file.bin"}) << "nothing left behind";
}

TEST_F(ContinueTest, NoContinueStartsOverAndAServerWithoutValidatorsKeepsNothing) {
    ServeSlowly(6);
    StopAfter(1, 2 * kPartSize);
    server_->SetFaults({.etag = kTag});
    size_t first = 0;
    const JobBeginning beginning = Finish(1, first, {.continueKept = false, .freshAddress = {}});
    EXPECT_EQ(beginning.keptBytes, 0);
    EXPECT_TRUE(ReadFile(Target()) == body_);
    std::filesystem::remove(Target());

    // Without an ETag or a date a later start could not check the bytes: a stop keeps none.
    Serve(6 * kPartSize);
    server_->SetFaults({.slowRangeFrom = 0, .slowPause = std::chrono::milliseconds(4)});
    StopAfter(1, 2 * kPartSize);
    EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(ContinueTest, AnExpiredAddressIsRenewedKeepingTheBytesOrStartingOverForAnotherVersion) {
    const struct {
        const char* name;
        int32_t limit;
        int64_t parts;     // of the version the fresh address leads to; 0: the same file
        const char* etag;  // that version's
    } cases[] = {
        {"the same file", 1, 0, kTag},
        {"the same file", 2, 0, kTag},
        {"another length", 2, 5, kTag},
        {"another ETag", 1, 4, "\"v2\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(c.limit));
        ExpireMidway(4);
        // Another version, behind another server.
        const std::string other = OtherVersion(c.parts);
        TestServer otherServer(other);
        otherServer.SetFaults({.etag = c.etag});
        const TestServer& fresh = c.parts > 0 ? otherServer : *server_;
        const std::string& expected = c.parts > 0 ? other : body_;
        std::atomic<int> asked{0};
        JobOptions options{.freshAddress = [&] {
            ++asked;
            return fresh.Url("/fresh.bin");
        }};
        ReportLog log;
        const int32_t job = StartOld(c.limit, log, std::move(options));
        ASSERT_GT(job, 0);
        ASSERT_TRUE(log.WaitForBytes(1));
        Expire();
        ASSERT_EQ(log.WaitForEnd(), kReportDone) << downloader_->FailureReason(job);
        EXPECT_TRUE(ReadFile(Target()) == expected) << "never a mix of two versions";
        EXPECT_EQ(asked.load(), 1) << "the workers that met the expiry renewed it once";
        const auto reports = log.Reports();
        EXPECT_EQ(reports.back().total, static_cast<int64_t>(expected.size()));
        EXPECT_EQ(reports.back().done, static_cast<int64_t>(expected.size()));
        EXPECT_TRUE(std::none_of(reports.begin(), reports.end(),
                                 [](const Report& r) { return r.status == kReportFailed; }));
        // The restart is there for the caller to say; nothing of the old version is left.
        const JobBeginning beginning = downloader_->Beginning(job);
        EXPECT_EQ(beginning.keptBytes, 0);
        EXPECT_EQ(beginning.restartReason.find("another version") != std::string::npos, c.parts > 0)
            << beginning.restartReason;
        downloader_.reset();
        downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings());
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"file.bin"});
        std::filesystem::remove(Target());
    }
}

TEST_F(ContinueTest, AnAddressThatStaysDeadFailsAfterTwoFreshOnes) {
    ServeSlowly(3);
    server_->SetFaults({.etag = kTag, .deadPaths = {"/old.bin", "/fresh.bin"}});
    std::atomic<int> asked{0};
    ReportLog log;
    const int32_t job = StartOld(1, log, FreshOnes(asked));
    EXPECT_EQ(job, -1);
    EXPECT_EQ(asked.load(), 2);
    EXPECT_NE(downloader_->FailureReason(1).find("403"), std::string::npos)
        << downloader_->FailureReason(1);
}

TEST_F(ContinueTest, AStopEndsAJobWhoseFreshAddressCallbackHangs) {
    ExpireMidway(4);
    std::atomic<bool> entered{false};
    JobOptions options{.freshAddress = [&] {
        entered = true;
        // Hangs for a minute unless its scope is asked to stop.
        for (int i = 0; i < 6000 && !CurrentStop().stop_requested(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Text();
    }};
    ReportLog log;
    const int32_t job = StartOld(1, log, std::move(options));
    ASSERT_GT(job, 0);
    ASSERT_TRUE(log.WaitForBytes(1));
    Expire();
    for (int i = 0; i < 1000 && !entered; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(entered);
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(downloader_->Stop(job));
    downloader_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
    EXPECT_TRUE(std::filesystem::exists(Temporary())) << "the stop kept the bytes";
}

TEST_F(ContinueTest, AStopWhileTheJobStartsOverEndsItAsAStop) {
    ExpireMidway(4);
    const std::string other = OtherVersion(5);
    TestServer otherServer(other);
    // Slow header blocks (within the stall time-out): the stop comes while the restart's own
    // probe waits for one.
    otherServer.SetFaults({.headDelay = std::chrono::milliseconds(700), .etag = kTag});
    ReportLog log;
    const int32_t job =
        StartOld(2, log, {.freshAddress = [&] { return Text(otherServer.Url("/fresh.bin")); }});
    ASSERT_GT(job, 0);
    ASSERT_TRUE(log.WaitForBytes(1));
    Expire();
    for (int i = 0; i < 1000 && otherServer.RangeHeaders().size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(otherServer.RangeHeaders().size(), 2u) << "the check, then the restart's probe";
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(downloader_->Stop(job));
    downloader_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
    const auto reports = log.Reports();
    EXPECT_TRUE(std::all_of(reports.begin(), reports.end(), [](const Report& r) {
        return r.status == kReportProgress;
    })) << "a stop, not a failure or an end";
    EXPECT_TRUE(folder_.Names().empty()) << "the old version's bytes are gone";
}

TEST_F(ContinueTest, ARecordOnAFullDiskNeverClaimsMoreThanIsThereAndTheDownloadStillEnds) {
    // A folder on a tmpfs with room for the reserved file and one record: the first record is
    // written, every later one (a new file renamed over it) finds the disk full.
    const std::filesystem::path small = folder_.Path() / "small";
    std::filesystem::create_directory(small);
    const std::string size = "size=" + std::to_string(6 * kPartSize + 4096);
    if (mount("tunelark-test", small.c_str(), "tmpfs", 0, size.c_str()) != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    const struct Unmount {
        const std::filesystem::path& path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};
    const std::filesystem::path target = small / "file.bin";
    const std::filesystem::path temporary = PartFile::FirstTemporaryName(target);

    ServeSlowly(6);
    {
        ReportLog log;
        Text path = target.string();
        const int32_t job = downloader_->Start(server_->Url(), path, 1, log.Callback(), 1);
        ASSERT_GT(job, 0);
        ASSERT_TRUE(log.WaitForBytes(4 * kPartSize));
        ASSERT_TRUE(downloader_->Stop(job));
        downloader_ = std::make_unique<MultiPartDownloader>(QuickSettings());
    }
    auto kept = ReadRecord(RecordPathOf(temporary));
    ASSERT_TRUE(std::holds_alternative<PartRecord>(kept)) << "the first record stays whole";
    const PartRecord& record = std::get<PartRecord>(kept);
    EXPECT_GE(record.DoneBytes(), kPartSize);
    EXPECT_LT(record.DoneBytes(), 4 * kPartSize) << "later records could not be written";
    const std::string onDisk = ReadFile(temporary);
    for (size_t part = 0; part < record.done.size(); ++part) {
        if (!record.done[part]) continue;
        const size_t from = part * static_cast<size_t>(kPartSize);
        EXPECT_TRUE(onDisk.compare(from, kPartSize, body_, from, kPartSize) == 0)
            << "part " << part << " is claimed but not on disk";
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(small)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file.bin.part", "file.bin.part.record"}))
        << "no half-written record left";

    // Continued on the full disk: the claimed parts are kept and the file completes.
    server_->SetFaults({.etag = kTag});
    ReportLog log;
    Text path = target.string();
    const int32_t job = downloader_->Start(server_->Url(), path, 2, log.Callback(), 1);
    ASSERT_GT(job, 0) << downloader_->FailureReason(1);
    EXPECT_EQ(downloader_->Beginning(job).keptBytes, record.DoneBytes());
    ASSERT_EQ(log.WaitForEnd(), kReportDone) << downloader_->FailureReason(job);
    EXPECT_TRUE(ReadFile(target) == body_);
    EXPECT_FALSE(std::filesystem::exists(RecordPathOf(temporary)));
}

}  // namespace
}  // namespace tunelark::test
