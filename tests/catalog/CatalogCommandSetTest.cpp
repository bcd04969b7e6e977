/*
 * Drives the catalog commands end to end against a local replay server whose canned replies answer
 * every search, address lookup and media fetch, with a recording window that logs what the
 * commands ask of it. Each test shares one fixture: a result row store, a quality row store, a
 * worker pool, an in-memory download list feeding a queue that runs three jobs at once, and the
 * command set wired to all of them. Commands return at once and do their network work on workers
 * or in the queue, so every check first polls with WaitFor until the workers or the queue have
 * settled. A command writes into the row it took when issued, not the current selection, and a
 * later search supersedes an earlier one still running.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "JobEnd.h"
#include "ReplayServer.h"
#include "TestTexts.h"
#include "catalog/CatalogCommandSet.h"
#include "catalog/ListHooks.h"
#include "catalog/RowStatus.h"
#include "catalog/Rows.h"
#include "platform/RowStore.h"
#include "tests/media/Mp3Bytes.h"
#include "tests/tags/MediaChecks.h"

namespace tunelark {
namespace {

using test::Gbk;

// The window as the commands see it: records what they asked of it.
class RecordingWindow final : public CatalogWindow {
public:
    // Each override appends one line naming the call, so a test can compare the whole sequence of
    // window requests, in order, with a single vector.
    void PlaySong(const Text& address, const MediaTags& tags) override {
        calls.push_back("song " + address + Named(tags));
    }
    void PlayMv(const Text& address, const MediaTags& tags) override {
        calls.push_back("mv " + address + Named(tags));
    }
    void MvFullScreen() override { calls.push_back("full screen"); }
    void ShowMvPage() override { calls.push_back("mv page"); }
    void SetClipboard(const Text& text) override { calls.push_back("clipboard " + text); }

    // Who and what plays, when the command said it.
    static std::string Named(const MediaTags& tags) {
        return tags.Empty() ? "" : " (" + tags.artist + "|" + tags.title + ")";
    }

    // One entry per window call, oldest first.
    std::vector<std::string> calls;
};

// Polls done every 5 ms and returns false once ten seconds pass without it holding, so a stuck
// worker fails the assertion instead of blocking the run; a condition already true returns at once
// without sleeping.
bool WaitFor(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class CatalogCommandSetTest : public ::testing::Test {
protected:
    // All four service bases point at the one replay server, so every request is answered by the
    // replies the test registered.
    ServiceConfig Config() const {
        return {server_.Base(), server_.Base(), server_.Base(), server_.Base()};
    }

    // Declared first so it exists before Config() is called while downloads_ below is initialized.
    test::ReplayServer server_;
    RowStore results_{SongColumn::kCount};
    RowStore qualities_{MvQualityColumn::kCount};
    RecordingWindow window_;
    WorkerThreads workers_;
    // downloads_ is built from *list_, so list_ has to be declared before it.
    std::unique_ptr<DownloadStore> list_ = DownloadStore::InMemory();
    // At most three downloads run at once; the thirty-row test relies on this limit.
    DownloadQueue downloads_{*list_, 3, CatalogDownloadHooks(Config(), true, {})};
    // The lambda reads Config() afresh on each call instead of holding one value.
    CatalogCommandSet commands_{results_, qualities_, window_,
                                workers_, downloads_, [this] { return Config(); }};

    // Stops the worker pool before the fixture's members go away; a pool that does not stop within
    // ten seconds fails the test.
    void TearDown() override { ASSERT_TRUE(workers_.StopAndJoin(std::chrono::seconds(10))); }
};

// The music search is held at the server; once its request arrives, an MV search starts and fills
// three rows. Releasing the music reply afterwards must add nothing: every remaining page link is
// an MV link.
TEST_F(CatalogCommandSetTest, ALaterSearchReplacesTheRowsOfAnEarlierOneStillRunning) {
    server_.Reply("/r.s", test::ReadTestFile("music_search_reply.txt"), /*held=*/true);
    server_.Reply("/so", test::ReadTestFile("mv_search_page.html"));
    commands_.SearchMusic({Gbk("凉凉"), ""});
    ASSERT_TRUE(server_.WaitForRequests(1));
    commands_.SearchMv({Gbk("凉凉"), ""});
    ASSERT_TRUE(WaitFor([&] { return results_.RowCount() == 3; }));
    server_.Release();
    ASSERT_TRUE(WaitFor([&] { return workers_.Running() == 0; }));
    ASSERT_EQ(results_.RowCount(), 3);
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_NE(results_.Cell(row, SongColumn::kPageLink).find("/mv/?id="), Text::npos);
    }
}

TEST_F(CatalogCommandSetTest, ListenOnlinePlaysTheSelectedRowInTheSongPlayer) {
    // The song lookup reads the field after a leading comma, so this bare fragment is a complete
    // enough reply.
    server_.Reply("/tool/song/ajax/api.php", ",\"hcVideoUrl\":\"http://m/2.mp3\"");
    results_.Append("1");
    const int32_t row = results_.Append("2");
    results_.SetCell(row, SongColumn::kPageLink, server_.Base() + "/tool/song/?kwid=2");
    results_.SetCell(row, SongColumn::kArtist, "A");
    results_.SetCell(row, SongColumn::kTitle, "T");
    results_.SetSelectedRow(row);
    commands_.ListenToSelected();
    results_.SetSelectedRow(0);  // the command keeps the row it took
    ASSERT_TRUE(WaitFor([&] { return workers_.Running() == 0; }));
    // The looked-up address is played with the taken row's artist and title, and cached in that
    // row's kAddress.
    EXPECT_EQ(window_.calls, std::vector<std::string>{"song http://m/2.mp3 (A|T)"});
    EXPECT_EQ(results_.Cell(row, SongColumn::kAddress), "http://m/2.mp3");
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), "");
}

// These quality rows are added by hand, so they carry no tags and the play lines end at the
// address. Each preview is followed by a switch to the MV page; copy and full screen make one call
// each.
TEST_F(CatalogCommandSetTest, QualityCommandsUseTheSelectedQuality) {
    const int32_t row = qualities_.Append("720p");
    qualities_.SetCell(row, MvQualityColumn::kAddress, "http://v/720");
    commands_.PreviewMv();  // nothing selected: an empty address, still the MV page
    qualities_.SetSelectedRow(row);
    commands_.PreviewMv();
    commands_.CopyMvAddress();
    commands_.FullScreen();
    const std::vector<std::string> expected = {
        "mv ", "mv page", "mv http://v/720", "mv page", "clipboard http://v/720", "full screen"};
    EXPECT_EQ(window_.calls, expected);
}

// The reply's he field becomes the 720p row and sh the 1080p row, in that order, and the result
// row's status is set to the resolved text.
TEST_F(CatalogCommandSetTest, ResolvingTheSelectedMvFillsTheQualityList) {
    server_.Reply("/tool/jiexi/ajax/ajax.php",
                  "{\"heVideoUrl\":\"http://v/720\",\"shVideoUrl\":\"http://v/1080\"}");
    const int32_t row = results_.Append("1");
    results_.SetCell(row, SongColumn::kPageLink, server_.Base() + "/mv/?id=9");
    results_.SetCell(row, SongColumn::kArtist, "S");
    results_.SetCell(row, SongColumn::kTitle, "M");
    results_.SetSelectedRow(row);
    commands_.ResolveSelectedMv();
    ASSERT_TRUE(WaitFor([&] { return workers_.Running() == 0; }));
    ASSERT_EQ(qualities_.RowCount(), 2);
    EXPECT_EQ(qualities_.Cell(0, MvQualityColumn::kLabel), "720p");
    EXPECT_EQ(qualities_.Cell(1, MvQualityColumn::kLabel), "1080p");
    EXPECT_EQ(results_.Cell(row, SongColumn::kStatus), Gbk("解析完成"));
    // A quality plays under the MV's singer and title.
    qualities_.SetSelectedRow(1);
    commands_.PreviewMv();
    EXPECT_EQ(window_.calls, (std::vector<std::string>{"mv http://v/1080 (S|M)", "mv page"}));
}

// The row already carries its address, so no lookup is made: the file is fetched straight from
// /media/s.mp3 and named from artist A and the keyword.
TEST_F(CatalogCommandSetTest, SongDownloadRunsOnAWorkerIntoTheChosenFolder) {
    const auto folder = test::PrivateTempPath("command-set-download");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string song = test::Mp3Frames(300'000);
    server_.Reply("/media/s.mp3", song, false, "audio/mpeg");
    const int32_t row = results_.Append("1");
    results_.SetCell(row, SongColumn::kArtist, "A");
    results_.SetCell(row, SongColumn::kAddress, server_.Base() + "/media/s.mp3");
    results_.SetSelectedRow(row);
    commands_.DownloadSong({Gbk("凉凉"), folder.string()});
    // The row says so once the file has its name (after its check and tags).
    ASSERT_TRUE(
        WaitFor([&] { return results_.Cell(row, SongColumn::kStatus) == Gbk("下载完成"); }));
    const auto file = folder / "A《凉凉》.MP3";
    ASSERT_TRUE(std::filesystem::exists(file));
    // At least as large as the served frames, since tags are written into the saved file.
    EXPECT_GE(std::filesystem::file_size(file), song.size());
    downloads_.WaitUntilIdle();  // the job tidies up after its last report
    std::filesystem::remove_all(folder);
}

// Each row of a batch shows its own state: its download's, or that it was skipped.
TEST_F(CatalogCommandSetTest, ABatchWritesIntoEachOfItsRows) {
    const auto folder = test::PrivateTempPath("command-set-batch");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    server_.Reply("/media/s.mp3", test::Mp3Frames(100'000), false, "audio/mpeg");
    // Every song lookup answers with the same media address, so all three rows fetch the same
    // source.
    server_.Reply("/tool/song/ajax/api.php",
                  ",\"hcVideoUrl\":\"" + server_.Base() + "/media/s.mp3\"");
    const char* artists[] = {"A", "B", "A2"};
    // Rows 0 and 2 share a page link; row 1 has its own.
    const char* links[] = {"/tool/song/?kwid=1", "/tool/song/?kwid=2", "/tool/song/?kwid=1"};
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t row = results_.Append(std::to_string(i + 1));
        results_.SetCell(row, SongColumn::kArtist, artists[i]);
        results_.SetCell(row, SongColumn::kPageLink, server_.Base() + links[i]);
    }
    // Selected out of order; the expected statuses still leave row 0 downloaded and row 2, which
    // shares its page link, skipped.
    results_.SetSelectedRows({2, 0, 1});
    const auto statuses = [&] {
        std::vector<Text> cells;
        for (int32_t row = 0; row < 3; ++row)
            cells.push_back(results_.Cell(row, SongColumn::kStatus));
        return cells;
    };
    const Text done = Gbk("下载完成");
    const Text skipped = Gbk("已存在，跳过");
    // Besides the songs, the batch writes a playlist named after the keyword, checked below.
    commands_.DownloadRows({Gbk("凉凉"), folder.string()}, SearchMode::Music,
                           CatalogCommands::RowChoice::Selected, {}, {});
    ASSERT_TRUE(WaitFor([&] {
        return statuses() == std::vector<Text>{done, done, skipped};
    })) << GbkToUtf8(statuses()[0])
        << GbkToUtf8(statuses()[1]) << GbkToUtf8(statuses()[2]);
    downloads_.WaitUntilIdle();
    // The playlist must begin with its header followed directly by an entry line.
    EXPECT_EQ(test::ReadFile(folder / "凉凉.m3u8").find("#EXTM3U\n#EXTINF:"), 0u);
    // Media fetches so far; the second batch must not add any.
    const size_t fetches = server_.RequestsTo("/media/s.mp3").size();

    // The whole list again: each row is here already.
    commands_.DownloadRows({Gbk("凉凉"), folder.string()}, SearchMode::Music,
                           CatalogCommands::RowChoice::All, {}, {});
    // Now every row is skipped, including the two that downloaded in the first batch.
    ASSERT_TRUE(WaitFor([&] { return statuses() == std::vector<Text>(3, skipped); }));
    ASSERT_TRUE(WaitFor([&] { return workers_.Running() == 0; }));
    EXPECT_EQ(server_.RequestsTo("/media/s.mp3").size(), fetches);
    std::filesystem::remove_all(folder);
}

// The system call builds a one-second clip with ffmpeg; -map_metadata -1 leaves it without
// metadata, so the artist and title found later can only come from the download.
TEST_F(CatalogCommandSetTest, AnMvIsTaggedWithTheSingerAndTitleOfTheRowItWasResolvedFrom) {
    const auto folder = test::PrivateTempPath("command-set-mv");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto made = folder / "made.mp4";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=64x48:"
                           "duration=1 -f lavfi -i sine=duration=1 -shortest -map_metadata -1 "
                           "-f mp4 '" +
                           made.string() + "'")
                              .c_str()),
              0);
    const std::string media = test::ReadFile(made);
    // A clip with no media data would make the final comparison pass on two empty values.
    ASSERT_FALSE(test::Mp4MediaData(media).empty());
    server_.Reply("/media/mv.mp4", media, false, "video/mp4");
    // An hc address alone resolves to one quality labelled 432p, which then names the file.
    server_.Reply("/tool/jiexi/ajax/ajax.php",
                  "{\"hcVideoUrl\":\"" + server_.Base() + "/media/mv.mp4\"}");
    const int32_t row = results_.Append("1");
    results_.SetCell(row, SongColumn::kArtist, Gbk("林间雪"));
    results_.SetCell(row, SongColumn::kTitle, Gbk("凉凉"));
    results_.SetCell(row, SongColumn::kPageLink, server_.Base() + "/mv/?id=9");
    results_.SetSelectedRow(row);
    commands_.ResolveSelectedMv();
    ASSERT_TRUE(WaitFor([&] { return qualities_.RowCount() == 1; }));
    results_.Clear();  // a new search meanwhile: the quality row still knows its MV
    qualities_.SetSelectedRow(0);
    commands_.DownloadMv({Gbk("凉凉"), folder.string()});
    // The file takes its name once tagged.
    const auto file = folder / "432p《凉凉》.MP4";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(file); }));
    EXPECT_EQ(test::TagsOf(file).artist, "林间雪");
    EXPECT_EQ(test::TagsOf(file).title, "凉凉");
    // Tagging changes only metadata: the media data matches the served clip.
    EXPECT_TRUE(test::Mp4MediaData(test::ReadFile(file)) == test::Mp4MediaData(media));
    downloads_.WaitUntilIdle();
    std::filesystem::remove_all(folder);
}

TEST_F(CatalogCommandSetTest, ClosingEndsWorkersThatWaitOnASilentServer) {
    // Every reply is held far longer than the exit waits; the stop alone ends the workers.
    const auto folder = test::PrivateTempPath("command-set-cancel");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The search, the song lookup and the media fetch are all held, so each waits at the server
    // until the workers are stopped.
    server_.Reply("/r.s", test::ReadTestFile("music_search_reply.txt"), /*held=*/true);
    server_.Reply("/tool/song/ajax/api.php", ",\"hcVideoUrl\":\"http://m/2.mp3\"", true);
    server_.Reply("/media/s.mp3", test::Mp3Frames(1000), true, "audio/mpeg");
    commands_.SearchMusic({Gbk("凉凉"), ""});  // clears the list first
    // unresolved needs a lookup first; resolved has its address and goes straight to the download
    // queue.
    const int32_t unresolved = results_.Append("1");
    results_.SetCell(unresolved, SongColumn::kPageLink, server_.Base() + "/tool/song/?kwid=2");
    const int32_t resolved = results_.Append("2");
    results_.SetCell(resolved, SongColumn::kAddress, server_.Base() + "/media/s.mp3");
    for (const int32_t row : {unresolved, resolved}) {
        results_.SetSelectedRow(row);
        commands_.DownloadSong({Gbk("凉凉"), folder.string()});
    }
    // One request each from the search, the lookup and the media fetch.
    ASSERT_TRUE(server_.WaitForRequests(3));
    // Stopping the workers ends the held search and lookup; the lookup's row then reports failure.
    EXPECT_TRUE(workers_.StopAndJoin(std::chrono::seconds(5)));
    EXPECT_EQ(results_.RowCount(), 2) << "the cancelled search added no rows";
    EXPECT_EQ(results_.Cell(unresolved, SongColumn::kStatus), kDownloadFailedText);
    // The resolved song waits in the queue on the silent server; the close stops it at once
    // and leaves it listed, to go on at the next start.
    const auto start = std::chrono::steady_clock::now();
    downloads_.StopAll();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // The stopped download stays in the list, still open.
    ASSERT_EQ(list_->All().size(), 1u);
    EXPECT_TRUE(IsOpen(list_->All().front().state));
    // With no artist, the name is the keyword alone; no file under it is left behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "《凉凉》.MP3"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tunelark

namespace tunelark {
namespace {

// "立即下载" on thirty rows: three run, the others wait in line, each row showing its own state;
// once the server answers, every one ends in its own row.
TEST_F(CatalogCommandSetTest, ThirtyDownloadsRunThreeAtATime) {
    // Thirty rows share one held media address and are downloaded one by one through the
    // selection.
    constexpr int32_t kRows = 30;
    const auto folder = test::PrivateTempPath("command-set-thirty");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    server_.Reply("/media/s.mp3", test::Mp3Frames(5000), /*held=*/true, "audio/mpeg");
    for (int32_t i = 0; i < kRows; ++i) {
        const int32_t row = results_.Append(std::to_string(i + 1));
        results_.SetCell(row, SongColumn::kArtist, "artist" + std::to_string(i));
        results_.SetCell(row, SongColumn::kAddress, server_.Base() + "/media/s.mp3");
        results_.SetSelectedRow(row);
        commands_.DownloadSong({Gbk("凉凉"), folder.string()});
    }
    // Counts rows whose status reads the queued text; each comparison adds 0 or 1.
    const auto queued = [this] {
        int32_t count = 0;
        for (int32_t row = 0; row < kRows; ++row) {
            count += results_.Cell(row, SongColumn::kStatus) == StateText(DownloadState::Queued);
        }
        return count;
    };
    // While the media replies are held, exactly three fetches reach the server and the other 27
    // rows show queued.
    ASSERT_TRUE(WaitFor([&] { return server_.RequestsTo("/media/s.mp3").size() == 3; }));
    ASSERT_TRUE(WaitFor([&] { return queued() == kRows - 3; }));
    // Gives the queue 200 ms in which a fourth fetch would show up if the limit did not hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server_.RequestsTo("/media/s.mp3").size(), 3u) << "no fourth one meanwhile";
    // Each released reply lets its slot finish and take the next queued job, until all thirty are
    // done.
    server_.Release();
    ASSERT_TRUE(WaitFor([&] {
        for (int32_t row = 0; row < kRows; ++row) {
            if (results_.Cell(row, SongColumn::kStatus) != kDoneText) return false;
        }
        return true;
    }));
    // Finished jobs stay in the download list: thirty entries.
    EXPECT_EQ(list_->All().size(), static_cast<size_t>(kRows));
    // A row reads 下载完成 at 100 %, before its file takes its name: the last ones may still be
    // renaming.
    downloads_.WaitUntilIdle();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tunelark
