/*
 * Runs the catalogue end to end against a StandInProcess HTTP server, started once per suite.
 * Searches fill a RowStore, and downloads go through a shared DownloadQueue backed by an in-memory
 * DownloadStore. Files are written to a fresh temp folder for each test. The tests compare saved
 * bytes and tags with what the server serves, and check status texts and the server's request log.
 * They also cover batches that skip, refetch and write playlists, MV quality choice, and the
 * command-line tool run as a child process with its own config, state and service bases.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "JobEnd.h"
#include "LargeReplies.h"
#include "TestTexts.h"
#include "catalog/CatalogSearch.h"
#include "catalog/ListHooks.h"
#include "catalog/ResultBatch.h"
#include "catalog/RowCommands.h"
#include "catalog/Rows.h"
#include "platform/HostPath.h"
#include "platform/RowStore.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/standin/StandInProcess.h"
#include "tests/tags/MediaChecks.h"

namespace tunelark {
namespace {

using test::Gbk;
using test::JobEnd;
using test::ReadFile;
namespace fs = std::filesystem;

class StandInEndToEnd : public ::testing::Test {
protected:
    // One server serves every test in the suite. It logs to a private temp file, which
    // TearDownTestSuite removes.
    static void SetUpTestSuite() {
        standIn_ = std::make_unique<test::StandInProcess>(
            std::vector<std::string>{}, test::PrivateTempPath("standin.log").string());
    }
    static void TearDownTestSuite() {
        standIn_.reset();
        fs::remove(test::PrivateTempPath("standin.log"));
    }
    void SetUp() override {
        // An empty Base means the process did not come up, so each test stops here instead of
        // failing later on network errors.
        ASSERT_FALSE(standIn_->Base().empty()) << "the stand-in did not start";
        folder_ = test::PrivateTempPath("e2e");
        // Removing first clears anything left by an earlier run that never reached TearDown.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    ServiceConfig Config() const {
        const std::string base = standIn_->Base();
        // Every service address points at the one server; the last is its /probe path.
        return {base, base, base, base + "/probe"};
    }
    DownloadTarget Target(JobEnd& end, RowProgress& progress) {
        // The queue, the row's RowProgress and the JobEnd observer are given together, so a test
        // can wait on the end and then read the status cell.
        return {folder_.string(), Gbk("凉凉"), &queue_, &progress, end.Observer()};
    }
    // The bytes the stand-in serves at an address of its own.
    std::string Served(const Text& address) const {
        httplib::Client client(standIn_->Base());
        // The address begins with Base, so cutting that length leaves the path and query. No reply
        // gives an empty string, which real media never equals.
        const auto reply = client.Get(address.substr(standIn_->Base().size()));
        return reply ? reply->body : "";
    }
    void Search(SearchMode mode) {
        SearchSession session(results_);
        // A new session empties results_ at Begin, and the search must find at least one row.
        ASSERT_GT(RunSearch(mode, Gbk("凉凉"), session.Begin(), Config()), 0);
    }
    // A batch of `mode` for 凉凉 into the test's folder.
    BatchRequest Request(SearchMode mode, Text quality, bool playlist) const {
        return {.mode = mode,
                .keyword = Gbk("凉凉"),
                .folder = Utf8ToGbk(folder_.string()),
                .quality = std::move(quality),
                .resolveInterval = {},
                .resolvesAtOnce = 2,
                .playlist = playlist,
                .services = Config(),
                .paths = {}};
    }
    // The list's entry of a file saved into the folder by name (as the catalogue names it).
    std::optional<DownloadEntry> Listed(const std::string& name) const {
        // The list keeps targets as GBK, with folder and name joined by a backslash, so the lookup
        // key is built the same way.
        return list_->FindByTarget(Utf8ToGbk(folder_.string() + "\\" + name));
    }
    // Returns -1 when no link ends with tail; callers assert against that before using the row.
    int32_t RowWithLinkEnding(const std::string& tail) const {
        for (int32_t row = 0; row < results_.RowCount(); ++row) {
            if (results_.Cell(row, SongColumn::kPageLink).ends_with(tail)) return row;
        }
        return -1;
    }

    static std::unique_ptr<test::StandInProcess> standIn_;
    fs::path folder_;
    RowStore results_{SongColumn::kCount};
    RowStore qualities_{MvQualityColumn::kCount};
    std::unique_ptr<DownloadStore> list_ = DownloadStore::InMemory();
    // Members are built in declaration order, so list_ exists before queue_ takes a reference to
    // it. Two part attempts with a 10 ms backoff keep failing jobs short.
    DownloadQueue queue_{
        *list_,
        3,
        CatalogDownloadHooks(Config(), true, {}),
        {},
        DownloadSettings{.partAttempts = 2, .retryBackoff = std::chrono::milliseconds(10)}};
};

std::unique_ptr<test::StandInProcess> StandInEndToEnd::standIn_;

TEST_F(StandInEndToEnd, SongFromSearchToFile) {
    Search(SearchMode::Music);
    for (int32_t row = 0; row < results_.RowCount(); ++row) {
        EXPECT_EQ(results_.Cell(row, SongColumn::kNumber), std::to_string(row + 1));
        EXPECT_FALSE(results_.Cell(row, SongColumn::kArtist).empty());
        EXPECT_NE(results_.Cell(row, SongColumn::kTitle).find(Gbk("凉凉")), Text::npos);
        // The &nbsp; from the reply must be decoded, not copied into the title.
        EXPECT_EQ(results_.Cell(row, SongColumn::kTitle).find("&nbsp;"), Text::npos);
        EXPECT_NE(results_.Cell(row, SongColumn::kPageLink).find("/tool/song/?kwid="), Text::npos);
        // Address and status stay empty until a row is resolved or downloaded.
        EXPECT_EQ(results_.Cell(row, SongColumn::kAddress), "");
        EXPECT_EQ(results_.Cell(row, SongColumn::kStatus), "");
    }

    RowProgress progress(results_, SongColumn::kStatus);
    JobEnd end;
    const TakenRow row = TakeRow(results_, 0, SongColumn::kCount);
    ASSERT_GT(StartSongDownload(results_, row, Target(end, progress), Config()), 0);
    // Wait returns kReportProgress when no end came within 60 seconds, which fails the test here.
    ASSERT_EQ(end.Wait(), kReportDone);
    const Text address = results_.Cell(0, SongColumn::kAddress);
    // The saved name is the artist, then 凉凉 in 《》, then .MP3.
    const fs::path file = folder_ / (GbkToUtf8(row.Cell(SongColumn::kArtist)) + "《凉凉》.MP3");
    const std::string bytes = ReadFile(file);
    EXPECT_GT(bytes.size(), 100'000u);
    // Tagged with the row's artist and title in front of the audio the service sent.
    EXPECT_TRUE(test::AfterId3v2(bytes) == Served(address)) << "the audio changed";
    EXPECT_EQ(test::TagsOf(file).artist, GbkToUtf8(row.Cell(SongColumn::kArtist)));
    EXPECT_EQ(test::TagsOf(file).title, GbkToUtf8(row.Cell(SongColumn::kTitle)));
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), Gbk("下载完成"));

    // The address request as the stand-in logged it.
    const std::string id =
        row.Cell(SongColumn::kPageLink).substr(row.Cell(SongColumn::kPageLink).rfind('=') + 1);
    const std::string log = standIn_->Log();
    const std::string line = "GET /tool/song/ajax/api.php?callback=callback&kwId=" + id + "&_=";
    const size_t start = log.find(line);
    ASSERT_NE(start, std::string::npos) << log;
    // The logged target runs from just after "GET " to the next space. IsStamped checks it against
    // the expected target, whose _= value varies.
    const size_t stampEnd = log.find(' ', start + 4);
    EXPECT_TRUE(test::IsStamped(log.substr(start + 4, stampEnd - start - 4), line.substr(4)));
    // The block runs to the next logged GET, or to the end of the log when there is none. Header
    // lines are indented four spaces.
    const std::string block = log.substr(start, log.find("\nGET ", start) - start);
    EXPECT_NE(block.find("\n    Referer: " + standIn_->Base() + "/tool/song/?kwid=" + id + "\n"),
              std::string::npos)
        << block;
    EXPECT_NE(block.find("\n    User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; "
                         "WOW64; Trident/5.0)"),
              std::string::npos)
        << block;
    // A second User-Agent after the first would mean the header was sent twice.
    EXPECT_EQ(block.find("User-Agent:", block.find("User-Agent:") + 1), std::string::npos)
        << "one User-Agent line";
}

TEST_F(StandInEndToEnd, AFailedSongDownloadForgetsItsAddress) {
    Search(SearchMode::Music);
    JobEnd end;
    RowProgress progress(results_, SongColumn::kStatus);
    // A reply that announces more bytes than it sends: the job fails after its attempts.
    results_.SetCell(0, SongColumn::kAddress,
                     standIn_->Base() + "/media/song/228901.mp3?overlength=1000");
    ASSERT_GT(StartSongDownload(results_, TakeRow(results_, 0, SongColumn::kCount),
                                Target(end, progress), Config()),
              0);
    EXPECT_EQ(end.Wait(), kReportFailed);
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), Gbk("下载失败，请重试！"));
    EXPECT_EQ(results_.Cell(0, SongColumn::kAddress), "");
    // Nothing that looks complete: at most what arrived, kept for the next start.
    for (const auto& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        // Only partial files and their records may remain; no file carries the final .MP3 name.
        EXPECT_TRUE(name.ends_with(".part") || name.ends_with(".part.record")) << name;
    }
}

// 立即下载 as the window runs it: a web page under the song's address fails the row and leaves
// no .MP3; a song that is AAC in MP4 is saved as .M4A, done only after its check, and the list
// keeps its format.
TEST_F(StandInEndToEnd, ASavedSongIsCheckedBeforeItIsDone) {
    Search(SearchMode::Music);
    RowProgress progress(results_, SongColumn::kStatus);
    httplib::Client control(standIn_->Base());
    // From here the server sends an HTML body for media, until the later call without a query
    // turns that off.
    ASSERT_TRUE(control.Get("/control/media-faults?body=html"));
    {
        JobEnd end;
        ASSERT_GT(StartSongDownload(results_, TakeRow(results_, 0, SongColumn::kCount),
                                    Target(end, progress), Config()),
                  0);
        EXPECT_EQ(end.Wait(), kReportFailed);
    }
    // The fault is switched off before the next download, which must receive real media.
    ASSERT_TRUE(control.Get("/control/media-faults"));
    queue_.WaitUntilIdle();  // the row hears of the end before the list has written it
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), Gbk("下载失败，请重试！"));
    EXPECT_TRUE(fs::is_empty(folder_)) << "nothing named .MP3, nothing kept";
    const auto failed = list_->All().front();
    EXPECT_EQ(failed.state, DownloadState::Failed);
    EXPECT_NE(failed.reason.find("web page"), std::string::npos) << failed.reason;

    SearchSession session(results_);
    // A second search with another keyword, in the same folder. The saved name still ends in 《凉凉》,
    // as the first download's name does.
    ASSERT_GT(RunSearch(SearchMode::Music, Gbk("AAC Inside"), session.Begin(), Config()), 0);
    JobEnd end;
    ASSERT_GT(StartSongDownload(results_, TakeRow(results_, 0, SongColumn::kCount),
                                Target(end, progress), Config()),
              0);
    ASSERT_EQ(end.Wait(), kReportDone);
    queue_.WaitUntilIdle();
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), Gbk("下载完成"));
    const Text artist = results_.Cell(0, SongColumn::kArtist);
    EXPECT_FALSE(fs::exists(folder_ / (GbkToUtf8(artist) + "《凉凉》.MP3")));
    const fs::path file = folder_ / (GbkToUtf8(artist) + "《凉凉》.M4A");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(test::TagsOf(file).artist, GbkToUtf8(artist));
    const auto saved = list_->All().front();
    EXPECT_EQ(saved.state, DownloadState::Done);
    // The list's target maps back to the host path of the .M4A, so the list records the real
    // extension too.
    EXPECT_EQ(PathMap{}.HostPath(saved.target), file);
    EXPECT_EQ(saved.format.container, "M4A");
    EXPECT_EQ(saved.format.audioCodec, "AAC");
    // The check measured about 30 seconds of audio, within a tenth of a second.
    EXPECT_NEAR(saved.format.seconds, 30.0, 0.1);
    EXPECT_TRUE(saved.gainDb.has_value());
}

TEST_F(StandInEndToEnd, MvQualitiesAccumulateAndOneIsSavedByLabel) {
    Search(SearchMode::Mv);
    const int32_t liveOnly = RowWithLinkEnding("id=5002");
    const int32_t full = RowWithLinkEnding("id=5001");
    ASSERT_GE(liveOnly, 0);
    ASSERT_GE(full, 0);
    // book records which MV each quality row came from. The download uses it to tag the file with
    // that MV's singer and title.
    MvOriginBook book;
    (void)ResolveMvRow(results_, TakeRow(results_, liveOnly, SongColumn::kCount), qualities_,
                       Config(), &book);
    (void)ResolveMvRow(results_, TakeRow(results_, full, SongColumn::kCount), qualities_, Config(),
                       &book);
    // Qualities accumulate in resolve order: the two of id=5002 first, then the four of id=5001.
    // Row 4 is therefore 5001's 720p.
    const char* labels[] = {"720p", "1080p", "432p", "540p", "720p", "1080p"};
    ASSERT_EQ(qualities_.RowCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(qualities_.Cell(i, MvQualityColumn::kLabel), labels[i]);
    EXPECT_EQ(results_.Cell(liveOnly, SongColumn::kStatus), Gbk("解析完成"));

    RowProgress progress(qualities_, MvQualityColumn::kStatus);
    JobEnd end;
    // Row 4 came from the second MV resolved: its file carries that MV's singer and title.
    const TakenRow quality = TakeRow(qualities_, 4, MvQualityColumn::kCount);
    ASSERT_GT(StartMvDownload(qualities_, quality, Target(end, progress), book.Find(quality.id)),
              0);
    ASSERT_EQ(end.Wait(), kReportDone);
    // An MV file is named by its quality label and 凉凉.
    const fs::path file = folder_ / "720p《凉凉》.MP4";
    // Only the MP4 media data is compared, since the saved file also carries tags.
    const std::string served =
        test::Mp4MediaData(Served(qualities_.Cell(4, MvQualityColumn::kAddress)));
    EXPECT_GT(served.size(), 1'000'000u);
    EXPECT_TRUE(test::Mp4MediaData(ReadFile(file)) == served) << "the media data changed";
    EXPECT_EQ(test::TagsOf(file).artist, GbkToUtf8(results_.Cell(full, SongColumn::kArtist)));
    EXPECT_EQ(test::TagsOf(file).title, GbkToUtf8(results_.Cell(full, SongColumn::kTitle)));
    EXPECT_EQ(qualities_.Cell(4, MvQualityColumn::kStatus), Gbk("下载完成"));
}

// What a batch told, row by row.
struct BatchLog {
    std::vector<std::string> lines;
    // Each callback records "<row> <event>", so a whole batch compares as one vector; the listed
    // id and the skipped path are dropped.
    BatchEvents Events() {
        BatchEvents events;
        events.skipped = [this](size_t row, const fs::path&) { Add(row, "skipped"); };
        events.listed = [this](size_t row, int64_t) { Add(row, "listed"); };
        events.failed = [this](size_t row, const std::string& why) { Add(row, "failed " + why); };
        return events;
    }
    void Add(size_t row, const std::string& what) {
        lines.push_back(std::to_string(row) + " " + what);
    }
};

// Runs a batch of `rows` to its end, with no pause between its requests; what it told.
std::vector<std::string> RunBatch(DownloadQueue& queue, BatchRequest request,
                                  std::vector<BatchRow> rows) {
    // A zero interval removes the pause between requests; the rest of the request is kept as
    // passed.
    request.resolveInterval = std::chrono::milliseconds(0);
    BatchLog log;
    const auto batch = ResultBatch::Make(queue, std::move(request), std::move(rows), log.Events());
    batch->Run({});
    // Waiting for the queue to go idle lets the batch's downloads and list writes finish before
    // the log is returned.
    queue.WaitUntilIdle();
    return log.lines;
}

TEST_F(StandInEndToEnd, ABatchSkipsWhatIsHereRefetchesWhatIsGoneAndListsItInOrder) {
    Search(SearchMode::Music);
    // The server's music search for 凉凉 gives four rows.
    ASSERT_EQ(results_.RowCount(), 4);
    const auto runBatch = [&] {
        std::vector<BatchRow> rows;
        for (const TakenRow& row : TakeAllRows(results_, SongColumn::kCount))
            rows.push_back({row.cells, {}});
        return RunBatch(queue_, Request(SearchMode::Music, {}, true), std::move(rows));
    };
    // Reading /control/media-log returns the media paths requested since the last read. The first
    // read therefore empties it before any batch runs.
    const auto mediaRequests = [&] {
        httplib::Client client(standIn_->Base());
        const auto reply = client.Get("/control/media-log");
        return reply ? reply->body : "no reply";
    };
    (void)mediaRequests();

    const std::vector<std::string> allListed = {"0 listed", "1 listed", "2 listed", "3 listed"};
    EXPECT_EQ(runBatch(), allListed);
    // Two of the four share an artist: the second takes a numbered name.
    std::vector<std::string> names;
    for (int32_t row = 0; row < 4; ++row) {
        std::string name = GbkToUtf8(results_.Cell(row, SongColumn::kArtist)) + "《凉凉》";
        // A repeated artist gives a repeated name, so the later row gets " (2)" before the
        // extension.
        if (std::ranges::count(names, name + ".MP3") > 0) name += " (2)";
        names.push_back(name + ".MP3");
        EXPECT_TRUE(fs::is_regular_file(folder_ / names.back())) << names.back();
    }
    std::string playlist = "#EXTM3U\n";
    for (int32_t row = 0; row < 4; ++row) {
        const fs::path file = folder_ / names[static_cast<size_t>(row)];
        const auto listed = Listed(names[static_cast<size_t>(row)]);
        ASSERT_TRUE(listed.has_value()) << file;
        // Seconds are rounded to the nearest whole second for the EXTINF line, and must agree with
        // TagLib's length to within one second.
        const long long seconds = std::llround(listed->format.seconds);
        const TagLib::FileRef ref(file.c_str());
        ASSERT_FALSE(ref.isNull());
        EXPECT_NEAR(seconds, ref.audioProperties()->lengthInMilliseconds() / 1000.0, 1.0);
        playlist += "#EXTINF:" + std::to_string(seconds) + "," +
                    GbkToUtf8(results_.Cell(row, SongColumn::kArtist)) + " - " +
                    GbkToUtf8(results_.Cell(row, SongColumn::kTitle)) + "\n" +
                    names[static_cast<size_t>(row)] + "\n";
    }
    // The playlist is named after the keyword and holds names relative to the folder, in row
    // order.
    EXPECT_EQ(ReadFile(folder_ / "凉凉.m3u8"), playlist);
    // Readable by a music server running as another user, as the songs are.
    EXPECT_EQ(fs::status(folder_ / "凉凉.m3u8").permissions() & fs::perms::others_read,
              fs::perms::others_read);
    // The first run fetched media.
    EXPECT_NE(mediaRequests(), "");

    // Again: nothing is fetched, and the playlist stays whole.
    const std::vector<std::string> skipped = {"0 skipped", "1 skipped", "2 skipped", "3 skipped"};
    EXPECT_EQ(runBatch(), skipped);
    // The second run requested no media at all.
    EXPECT_EQ(mediaRequests(), "");
    EXPECT_EQ(ReadFile(folder_ / "凉凉.m3u8"), playlist);

    // A file the user deleted is fetched again, and only that one.
    fs::remove(folder_ / names[3]);
    const std::vector<std::string> one = {"0 skipped", "1 skipped", "2 skipped", "3 listed"};
    EXPECT_EQ(runBatch(), one);
    const std::string fetched = mediaRequests();
    // Every media path requested on the third run must be row 3's song file.
    const std::string id = results_.Cell(3, SongColumn::kPageLink)
                               .substr(results_.Cell(3, SongColumn::kPageLink).rfind('=') + 1);
    std::istringstream lines(fetched);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("/media/song/" + id + ".mp3")) << line;
    }
    EXPECT_TRUE(fs::is_regular_file(folder_ / names[3]));
    // The refetched file keeps its old name, so the playlist text is unchanged.
    EXPECT_EQ(ReadFile(folder_ / "凉凉.m3u8"), playlist);
}

TEST_F(StandInEndToEnd, ABatchOfMvsTakesTheNearestQualityBelowTheOneAskedFor) {
    Search(SearchMode::Mv);
    const int32_t full = RowWithLinkEnding("id=5001");      // 432p to 1080p
    const int32_t liveOnly = RowWithLinkEnding("id=5002");  // 720p and 1080p only
    ASSERT_GE(full, 0);
    ASSERT_GE(liveOnly, 0);
    // full appears twice. The third row finds the file the first one saved and is skipped.
    std::vector<BatchRow> rows = {{TakeRow(results_, full, SongColumn::kCount).cells, {}},
                                  {TakeRow(results_, liveOnly, SongColumn::kCount).cells, {}},
                                  {TakeRow(results_, full, SongColumn::kCount).cells, {}}};
    // The same MV twice is fetched once; one without 540p or less takes its lowest.
    EXPECT_EQ(RunBatch(queue_, Request(SearchMode::Mv, "540p", false), std::move(rows)),
              (std::vector<std::string>{"0 listed", "1 listed", "2 skipped"}));
    // For full, 540p was asked for and found. For liveOnly nothing is at or below 540p, so its
    // lowest, 720p, is taken.
    for (const auto& [name, height] :
         {std::pair{"540p《凉凉》.MP4", 540}, {"720p《凉凉》.MP4", 720}}) {
        const auto listed = Listed(name);
        ASSERT_TRUE(listed.has_value()) << name;
        EXPECT_EQ(listed->state, DownloadState::Done) << name;
        EXPECT_EQ(listed->format.height, height) << name;
    }
    // With playlist false, no MV playlist is written.
    EXPECT_FALSE(fs::exists(folder_ / "凉凉 MV.m3u8"));
}

// A row the address service knows nothing of fails with its reason, in the list too, where
// 重试 can take it up later; the other rows go on.
TEST_F(StandInEndToEnd, ABatchRowWithoutAnAddressIsListedAsFailedWithItsReason) {
    Search(SearchMode::Music);
    // kwid=1 is a song the address service has no address for.
    const Text unknown = standIn_->Base() + "/tool/song/?kwid=1";
    std::vector<BatchRow> rows = {{MakeFoundRow(1, "Nobody", "Nothing", unknown), {}},
                                  {TakeRow(results_, 0, SongColumn::kCount).cells, {}}};
    EXPECT_EQ(RunBatch(queue_, Request(SearchMode::Music, {}, false), std::move(rows)),
              (std::vector<std::string>{"0 failed no address found for this song", "1 listed"}));
    const std::vector<DownloadEntry> listed = list_->FindByPageLink(unknown);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].state, DownloadState::Failed);
    EXPECT_EQ(listed[0].reason, "no address found for this song");
    // The failed entry keeps the target it would have had, so a retry can reuse it.
    EXPECT_EQ(listed[0].target, Utf8ToGbk(folder_.string()) + "\\Nobody" + Gbk("《凉凉》.MP3"));
}

TEST_F(StandInEndToEnd, CommandLineSearchesResolvesAndGets) {
    // Settings and the download list of its own, however the test is started.
    const std::string env = "XDG_CONFIG_HOME=" + (folder_ / "config").string() +
                            " XDG_STATE_HOME=" + (folder_ / "state").string() +
                            " TUNELARK_MUSIC_BASE=" + standIn_->Base() +
                            " TUNELARK_MV_BASE=" + standIn_->Base() + " " + TUNELARK_CLI;
    const std::string out = (folder_ / "out.txt").string();
    // std::system runs the line through the shell, which does the redirect; 0 is a clean exit.
    ASSERT_EQ(std::system((env + " search 凉凉 > " + out).c_str()), 0);
    const std::string lines = ReadFile(out);
    // Each printed row starts with its number and a tab.
    EXPECT_TRUE(lines.starts_with("1\t")) << lines;
    EXPECT_NE(lines.find("/tool/song/?kwid="), std::string::npos);

    ASSERT_EQ(
        std::system((env + " resolve-mv '" + standIn_->Base() + "/mv/?id=5002' > " + out).c_str()),
        0);
    // resolve-mv prints one line per quality, with the label, a tab and the address: 5002's two.
    EXPECT_EQ(ReadFile(out), "720p\t" + standIn_->Base() + "/media/mv/5002/720p.mp4\n1080p\t" +
                                 standIn_->Base() + "/media/mv/5002/1080p.mp4\n");
    // With no address for kwid=1, resolve-song must exit non-zero; its error output is discarded.
    EXPECT_NE(
        std::system((env + " resolve-song '" + standIn_->Base() + "/tool/song/?kwid=1' 2>/dev/null")
                        .c_str()),
        0);

    // A missing --dir is made, and the command says so.
    const fs::path saved = folder_ / "cli" / "mv";
    const std::string messages = (folder_ / "messages.txt").string();
    // The --dir folder does not exist before this call; the command must make it and say so on
    // stderr.
    ASSERT_EQ(std::system((env + " get --mv 凉凉 2 --quality 1080p --dir " + saved.string() +
                           " 2> " + messages)
                              .c_str()),
              0);
    EXPECT_TRUE(fs::exists(saved / "1080p《凉凉》.MP4"));
    EXPECT_NE(ReadFile(messages).find("made the folder " + saved.string()), std::string::npos)
        << ReadFile(messages);
    EXPECT_NE(std::system((env + " get 凉凉 99 --dir " + saved.string() + " 2>/dev/null").c_str()),
              0);
    // One that cannot be made (a file is in the way) is named in the error.
    std::ofstream(folder_ / "file") << "x";
    const fs::path blocked = folder_ / "file" / "sub";
    // std::system returns a wait status, and shifting it by 8 gives the exit code on POSIX, here
    // 1.
    EXPECT_EQ(
        std::system((env + " get 凉凉 1 --dir " + blocked.string() + " 2> " + messages).c_str()) >>
            8,
        1);
    EXPECT_NE(ReadFile(messages).find("cannot make the folder " + blocked.string()),
              std::string::npos)
        << ReadFile(messages);
}

TEST_F(StandInEndToEnd, CommandLineRefusesASearchReplyItCannotReadWhole) {
    // A separate loopback server answers /r.s with one row more than kMaxFoundRows, so only the
    // command's refusal is tested.
    test::LoopbackServer music;
    const Text reply = test::MusicReplyWithRows(kMaxFoundRows + 1);
    music.Routes().Get("/r.s", [&reply](const httplib::Request&, httplib::Response& answer) {
        answer.set_content(reply, "text/plain");
    });
    music.Start();
    const std::string out = (folder_ / "out.txt").string();
    const std::string err = (folder_ / "err.txt").string();
    const std::string command = "TUNELARK_MUSIC_BASE=" + music.Url("") + " " + TUNELARK_CLI +
                                " search k > " + out + " 2> " + err;
    const int status = std::system(command.c_str());
    // WIFEXITED rules out death by a signal before the exit code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(out), "") << "not one row of a list that is not whole";
    EXPECT_NE(ReadFile(err).find("refused"), std::string::npos) << ReadFile(err);
}

}  // namespace
}  // namespace tunelark
