/*
 * Drives MultiPartDownloader in process, and tunelark-cli as a separate program, against the
 * SharedStandIn server, with failures injected through query parameters on the address or through
 * server-wide MediaFaults. Every test starts with an earlier song.mp3 in its folder. A failed
 * download must leave that file whole with no temporary file beside it, and a successful one must
 * replace it with exactly the served bytes. FaultTest uses short retry, stall and probe time-outs
 * so that faults end quickly. CliFaultTest reads the program's exit status and stderr instead.
 * SilentCloser provides a server that accepts connections and closes them without a reply.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CliProcess.h"
#include "SharedStandIn.h"
#include "catalog/RowStatus.h"
#include "catalog/Rows.h"
#include "download/MultiPartDownloader.h"
#include "platform/RowStore.h"
#include "tests/download/DownloadTestSupport.h"
#include "text/CodePage.h"

namespace tunelark::test {
namespace {

namespace fs = std::filesystem;

// The path every test downloads. SetUp fetches its bytes directly to serve as the expected
// content.
constexpr const char* kSong = "/media/song/228901.mp3";
// The contents of the earlier file that each test writes at Target(). Any failure must leave
// exactly these bytes.
constexpr const char* kOldBytes = "an earlier file of the same name\n";
// The user RunCli switches to in the permission case, used only when the test runs as root.
constexpr uid_t kNobody = 65534;

// A loopback listener that closes every connection before a byte of reply is sent.
class SilentCloser final {
public:
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back. If bind,
    // listen or getsockname fails, port_ stays 0.
    SilentCloser() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        if (::bind(fd_, raw, size) == 0 && ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, raw, &size) == 0) {
            port_ = ntohs(address.sin_port);
        }
        // The accept thread starts even when setup failed. poll then gets a descriptor that is not
        // listening or is negative, and the loop simply idles until stop_.
        thread_ = std::thread([this] { Serve(); });
    }
    // stop_ is set before the join, and Serve checks it at least every 20 ms. The descriptor is
    // closed only after the thread has ended, so Serve never polls a closed socket.
    ~SilentCloser() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    SilentCloser(const SilentCloser&) = delete;
    SilentCloser& operator=(const SilentCloser&) = delete;

    [[nodiscard]] std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/song.mp3";
    }
    [[nodiscard]] int Accepted() const { return accepted_; }

private:
    void Serve() {
        while (!stop_) {
            pollfd entry{fd_, POLLIN, 0};
            // A 20 ms time-out keeps stop_ checked regularly instead of blocking in accept.
            if (::poll(&entry, 1, 20) <= 0) continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            // Counted before the close, so Accepted lets a test confirm that the client did
            // connect.
            ++accepted_;
            ::close(client);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Atomic because Serve writes it on its own thread while the test thread reads it.
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(SharedStandIn::Base().empty()) << "the stand-in did not start";
        song_ = SharedStandIn::Served(kSong);
        // The song must span more than two parts, so that there are parts in flight for the
        // mid-run faults to meet.
        ASSERT_GT(song_.size(), 2u * kPartSize);
        WriteOld(Target());
    }

    [[nodiscard]] fs::path Target() const { return folder_.Path() / "song.mp3"; }
    [[nodiscard]] static std::string Address(const std::string& query) {
        // For example, "drop=0" gives Base() + "/media/song/228901.mp3?drop=0". An empty query
        // adds no "?".
        return SharedStandIn::Base() + kSong + (query.empty() ? "" : "?" + query);
    }
    static void WriteOld(const fs::path& path) {
        std::ofstream(path, std::ios::binary) << kOldBytes;
    }

    // Nothing lost: the earlier file is whole and no temporary file is left beside it.
    void ExpectOldFileAlone() const {
        EXPECT_EQ(ReadFile(Target()), kOldBytes);
        EXPECT_EQ(folder_.Names(), std::vector<std::string>{"song.mp3"});
    }

    // Starts a job on the song; -1 when the start failed.
    int32_t Start(const std::string& query, ReportLog& log, int32_t threads = 2) {
        // The target path and the address are converted from UTF-8 with Utf8ToGbk before Start.
        // The returned job id is above 0 when the start succeeded.
        Text target = Utf8ToGbk(Target().string());
        return downloader_.Start(Utf8ToGbk(Address(query)), target, threads, log.Callback(), 0);
    }

    TempFolder folder_;
    std::string song_;
    // The time-outs fit the cases below. The 4000 ms stall before the reply exceeds probeTimeout
    // (2 s), so the start fails. The 3000 ms stall on later requests exceeds stallTimeout (1 s),
    // so the runs fail. A 10 ms backoff keeps retries quick.
    MultiPartDownloader downloader_{DownloadSettings{.partAttempts = 2,
                                                     .maxPartAttempts = 16,
                                                     .retryBackoff = std::chrono::milliseconds(10),
                                                     .stallTimeout = std::chrono::seconds(1),
                                                     .probeTimeout = std::chrono::seconds(2)}};
};

// Faults the stand-in applies from the first request (the probe fails: the start fails) or,
// server-wide, only once the job's runs are under way (rate= keeps them in flight; drop=0 cuts
// them, so that the fault meets the requests that resume them).
TEST_F(FaultTest, EveryFaultEndsInAClearStateAndKeepsTheEarlierFile) {
    // Each case gives the address query, the server-wide fault set after Start returned, whether
    // Start succeeds, and a substring the reason must contain.
    const struct {
        const char* name;
        const char* query;       // on the address
        const char* afterStart;  // server-wide, once the start returned
        bool starts;
        const char* reason;  // part of the reason the job gives
    } cases[] = {
        {"500 at once", "status=500", "", false, "500"},
        {"endless redirects", "redirect=loop", "", false, "edirect"},
        {"a stall before the reply", "stall=4000", "", false, "Timeout"},
        {"500 on later requests", "rate=1000000", "drop=0&status=500", true, "HTTP 500"},
        {"drop before any body byte of later requests", "rate=1000000", "drop=0", true, "partial"},
        {"a stall past the time-out on later requests", "rate=1000000", "drop=0&stall=3000", true,
         "Timeout"},
        {"more length announced than sent", "overlength=1000", "", true, "partial"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportLog log;
        const int32_t job = Start(c.query, log);
        if (!c.starts) {
            EXPECT_EQ(job, -1);
            // A failed start returns no job id, so the reason is read under the id equal to
            // JobTable().size().
            const std::string reason =
                downloader_.FailureReason(static_cast<int32_t>(downloader_.JobTable().size()));
            EXPECT_FALSE(reason.empty());
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
            // A start that fails sends nothing through the callback.
            EXPECT_TRUE(log.Reports().empty());
        } else {
            ASSERT_GT(job, 0) << downloader_.FailureReason(job);
            // The faults are set only after Start returned. The probe therefore succeeds, and the
            // faults meet the requests that follow.
            const MediaFaults faults(c.afterStart);
            ASSERT_TRUE(faults.Ok());
            EXPECT_EQ(log.WaitForEnd(std::chrono::seconds(30)), kReportFailed);
            const std::string reason = downloader_.FailureReason(job);
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        }
        // Checked after every case, whether the start failed or the job did.
        ExpectOldFileAlone();
    }
}

TEST_F(FaultTest, ADropMidPartResumesToAnExactFile) {
    // Every reply is cut after 300,000 bytes: each part needs several connections.
    ReportLog log;
    // Four runs, each reply cut after 300,000 bytes. The job must reconnect and resume within each
    // part many times and still finish with exact bytes.
    ASSERT_GT(Start("drop=300000", log, 4), 0);
    ASSERT_EQ(log.WaitForEnd(std::chrono::seconds(30)), kReportDone);
    EXPECT_TRUE(ReadFile(Target()) == song_) << "the earlier file is replaced by a whole one";
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"song.mp3"});
}

TEST_F(FaultTest, ADropThatLastsFailsMidRunAndTheNextStartContinues) {
    // One run at 2 MB/s; from the middle of the file on, every connection closes at once.
    const auto size = static_cast<int64_t>(song_.size());
    // The last byte count from a progress report. It is atomic because the downloader's callback
    // writes it while this thread polls it.
    std::atomic<int64_t> done{0};
    ReportLog log;
    const ProgressCallback logged = log.Callback();
    Text target = Utf8ToGbk(Target().string());
    ASSERT_GT(downloader_.Start(
                  Utf8ToGbk(Address("rate=2000000")), target, 1,
                  [&](int32_t job, int32_t status, int64_t total, int64_t bytes) {
                      if (status == kReportProgress) done = bytes;
                      logged(job, status, total, bytes);
                  },
                  0),
              0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 2 ms until half the song has arrived, or until 20 seconds have passed.
    while (done < size / 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const int64_t atDrop = done;
    // If the whole song had already arrived, the drop would meet no request.
    ASSERT_LT(atDrop, size) << "the drop came after the end";
    {
        // With drop=0 every connection closes at once, so every attempt fails until the job gives
        // up.
        const MediaFaults faults("drop=0");
        ASSERT_EQ(log.WaitForEnd(std::chrono::seconds(30)), kReportFailed);
    }
    EXPECT_GE(done, atDrop);
    EXPECT_LT(done, size);
    EXPECT_NE(downloader_.FailureReason(1).find("attempts"), std::string::npos)
        << downloader_.FailureReason(1);
    // The earlier file is whole; what arrived is kept beside it for the next start.
    EXPECT_EQ(ReadFile(Target()), kOldBytes);
    // The part file and its record stay beside the earlier file for the next Start to continue
    // from.
    EXPECT_EQ(folder_.Names(),
              (std::vector<std::string>{"song.mp3", "song.mp3.part", "song.mp3.part.record"}));
    ReportLog again;
    const int32_t job = downloader_.Start(Utf8ToGbk(Address("")), target, 1, again.Callback(), 0);
    ASSERT_GT(job, 0);
    // Only the part in progress at the drop may be lost, so at least atDrop - kPartSize bytes must
    // be kept.
    EXPECT_GE(downloader_.Beginning(job).keptBytes, atDrop - kPartSize);
    ASSERT_EQ(again.WaitForEnd(), kReportDone);
    EXPECT_TRUE(ReadFile(Target()) == song_);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"song.mp3"});
}

TEST_F(FaultTest, TheTargetFolderRemovedMidDownloadFailsTheRow) {
    // A one-row store. RowProgress writes the job's reports into that row's status cell.
    RowStore rows(SongColumn::kCount);
    (void)rows.Append("1");
    RowProgress progress(rows, SongColumn::kStatus);
    const fs::path folder = folder_.Path() / "chosen";
    fs::create_directories(folder);
    ReportLog log;
    const ProgressCallback logged = log.Callback();
    const ProgressCallback row = progress.ForRowId(rows.RowId(0));
    Text target = Utf8ToGbk((folder / "song.mp3").string());
    ASSERT_GT(downloader_.Start(
                  Utf8ToGbk(Address("rate=2000000")), target, 1,
                  [&](int32_t job, int32_t status, int64_t total, int64_t bytes) {
                      row(job, status, total, bytes);
                      logged(job, status, total, bytes);
                  },
                  0),
              0);
    // Waits for 100,000 bytes at 2 MB/s, so the folder is removed while the download is still
    // running.
    ASSERT_TRUE(log.WaitForBytes(100'000));
    fs::remove_all(folder);
    EXPECT_EQ(log.WaitForEnd(std::chrono::seconds(30)), kReportFailed);
    // The status cell holds GBK text, so it is converted back to UTF-8 for the comparison.
    EXPECT_EQ(GbkToUtf8(rows.Cell(0, SongColumn::kStatus)), "下载失败，请重试！");
    EXPECT_FALSE(fs::exists(folder)) << "the folder is not made again";
    // The earlier file lies in folder_.Path(), outside "chosen", so removing the folder leaves it
    // untouched.
    ExpectOldFileAlone();
}

// The command line: the exit status and message tell the outcome.
class CliFaultTest : public FaultTest {
protected:
    CliResult Download(const std::string& address, const fs::path& target, CliLimits limits = {}) {
        return RunCli({"download", address, target.string(), "--threads", "2"}, limits);
    }
};

TEST_F(CliFaultTest, AConnectionClosedBeforeTheStatusLineFails) {
    // The server lives until the end of the test, and its destructor joins the accept thread.
    const SilentCloser server;
    const CliResult run = Download(server.Url(), Target());
    EXPECT_EQ(run.status, 1) << run.messages;
    EXPECT_NE(run.messages.find("cannot reach the server"), std::string::npos) << run.messages;
    // At least one connection was accepted, so the failure came after connecting, at the missing
    // status line.
    EXPECT_GE(server.Accepted(), 1);
    ExpectOldFileAlone();
}

TEST_F(CliFaultTest, AFullDiskFailsAtOnceAndKeepsTheEarlierFile) {
    // A file-size limit below the song's length stands for a disk that cannot hold it.
    const CliResult run = Download(
        Address(""), Target(), {.fileSizeLimit = 1'000'000, .user = std::nullopt, .killWhen = {}});
    EXPECT_EQ(run.status, 1) << run.messages;
    // The 1,000,000-byte limit refuses the size reservation itself, so the program fails before
    // writing the song.
    EXPECT_NE(run.messages.find("cannot reserve"), std::string::npos) << run.messages;
    ExpectOldFileAlone();
}

TEST_F(CliFaultTest, AFolderItCannotWriteFailsAndChangesNothing) {
    // Root ignores permission bits, so the write is refused two other ways: a file where the
    // folder should be, and a folder of root's that an unprivileged user may not write to.
    const fs::path notAFolder = folder_.Path() / "song.mp3" / "inside.mp3";
    CliResult run = Download(Address(""), notAFolder);
    EXPECT_EQ(run.status, 1) << run.messages;
    EXPECT_NE(run.messages.find("Not a directory"), std::string::npos) << run.messages;
    ExpectOldFileAlone();

    // Only root can run the program as another user, so the rest of the test is skipped otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "changing user needs root";
    // The folder gets mode 0755 and the file 0644, both left with the test's owner. Only the owner
    // may write, so kNobody can read them but cannot replace the file.
    fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    fs::permissions(Target(), fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
    run = Download(Address(""), Target(),
                   {.fileSizeLimit = std::nullopt, .user = kNobody, .killWhen = {}});
    EXPECT_EQ(run.status, 1) << run.messages;
    EXPECT_NE(run.messages.find("Permission denied"), std::string::npos) << run.messages;
    ExpectOldFileAlone();
}

TEST_F(CliFaultTest, EndlessRedirectsFailWithAMessage) {
    // The redirect loop must end with exit status 1 and a message that mentions redirects.
    const CliResult run = Download(Address("redirect=loop"), Target());
    EXPECT_EQ(run.status, 1) << run.messages;
    EXPECT_NE(run.messages.find("edirect"), std::string::npos) << run.messages;
    ExpectOldFileAlone();
}

}  // namespace
}  // namespace tunelark::test
