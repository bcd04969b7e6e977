/*
 * Tests starting song and MV downloads straight from taken rows into a per-test folder, through a
 * queue that runs three jobs at once over an in-memory download list. A JobEnd observer passed in
 * the target lets each test wait for the job's final report, done or failed, before checking the
 * saved file, the row status written through RowProgress and the list entry. The rows carry their
 * media address, so most tests need only the served media file.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "JobEnd.h"
#include "ReplayServer.h"
#include "TestTexts.h"
#include "catalog/CatalogSearch.h"
#include "catalog/RowCommands.h"
#include "catalog/Rows.h"
#include "platform/RowStore.h"

namespace tunelark {
namespace {

using test::Gbk;
using test::JobEnd;
using test::ReadFile;
namespace fs = std::filesystem;

// The rows given below carry their addresses: no service is asked.
const ServiceConfig kAddressesInRows{};

class DownloadCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test so tests never share a folder; emptied before and after
        // each test.
        folder_ =
            test::PrivateTempPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // A repeating byte pattern, so a truncated or shifted file fails the byte comparison.
        for (size_t i = 0; i < media_.size(); ++i) media_[i] = static_cast<char>(i * 7 % 251);
        server_.Reply("/media/a.mp3", media_, false, "audio/mpeg");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Downloads go to folder_ under the keyword, through queue_, reporting into the result rows'
    // status column and to the job's observer.
    DownloadTarget Target(JobEnd& end) {
        return {folder_.string(), Gbk("凉凉"), &queue_, &progress_, end.Observer()};
    }
    TakenRow SongRow(const Text& artist, const Text& address) {
        const int32_t row = results_.Append("1");
        results_.SetCell(row, SongColumn::kArtist, artist);
        results_.SetCell(row, SongColumn::kAddress, address);
        return TakeRow(results_, row, SongColumn::kCount);
    }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            files.push_back(entry.path());
        return files;
    }

    test::ReplayServer server_;
    std::string media_ = std::string(2'500'000, '\0');
    fs::path folder_;
    RowStore results_{SongColumn::kCount};
    RowStore qualities_{MvQualityColumn::kCount};
    RowProgress progress_{results_, SongColumn::kStatus};
    RowProgress mvProgress_{qualities_, MvQualityColumn::kStatus};
    std::unique_ptr<DownloadStore> list_ = DownloadStore::InMemory();
    // After the progress writers, so that it goes first: its jobs report into them.
    DownloadQueue queue_{*list_, 3};
};

TEST_F(DownloadCommands, SongIsSavedUnderArtistAndKeywordWithProgressToTheEnd) {
    JobEnd end;
    const TakenRow row = SongRow(Gbk("张杰"), server_.Base() + "/media/a.mp3");
    // A positive id means the job was listed and queued.
    ASSERT_GT(StartSongDownload(results_, row, Target(end), kAddressesInRows), 0);
    EXPECT_EQ(end.Wait(), kReportDone);
    EXPECT_EQ(ReadFile(folder_ / "张杰《凉凉》.MP3"), media_);
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), Gbk("下载完成"));
}

// Each slash becomes '_' and only the leading dots do: "../../x/.." turns into "___.._x_..", still
// one file in the folder.
TEST_F(DownloadCommands, HostileArtistStaysInsideTheFolder) {
    JobEnd end;
    const TakenRow row = SongRow("../../x/..", server_.Base() + "/media/a.mp3");
    ASSERT_GT(StartSongDownload(results_, row, Target(end), kAddressesInRows), 0);
    EXPECT_EQ(end.Wait(), kReportDone);
    // Inside the folder, and not hidden: the leading dots are gone.
    EXPECT_EQ(Files(), std::vector<fs::path>{folder_ / "___.._x_..《凉凉》.MP3"});
}

// The artist arrives percent-encoded in the reply; once decoded, its separators and leading dots
// are cleaned, and the keyword "/../.." becomes "_.._.." since its dots do not lead.
TEST_F(DownloadCommands, HostileNamesFromASearchReplyStayInsideTheFolder) {
    server_.Reply(
        "/r.s", "{'ARTIST':'..%2F..%5C..%2Fevil','ALIAS':'','X':'1','ALBUM':'t','MP3RID':'MP3_9'}");
    server_.Reply("/tool/song/ajax/api.php",
                  ",\"hcVideoUrl\":\"" + server_.Base() + "/media/a.mp3\"");
    // Only the music and MV bases are set; the other two are left empty.
    const ServiceConfig services{server_.Base(), server_.Base(), "", ""};
    SearchSession session(results_);
    ASSERT_EQ(RunSearch(SearchMode::Music, "k", session.Begin(), services), 1);

    JobEnd end;
    DownloadTarget target = Target(end);
    target.keyword = "/../..";
    ASSERT_GT(
        StartSongDownload(results_, TakeRow(results_, 0, SongColumn::kCount), target, services), 0);
    EXPECT_EQ(end.Wait(), kReportDone);
    EXPECT_EQ(Files(), std::vector<fs::path>{folder_ / "___.._.._evil《_.._..》.MP3"});
}

// A media fetch that fails still gets an id; the job ends failed, the list entry is marked failed,
// the row's cached address is cleared and no partial file remains.
TEST_F(DownloadCommands, AFailedStartSaysSoAndForgetsTheAddress) {
    JobEnd end;
    const TakenRow row = SongRow("A", server_.Base() + "/media/missing.mp3");
    const int64_t id = StartSongDownload(results_, row, Target(end), kAddressesInRows);
    ASSERT_GT(id, 0);
    EXPECT_EQ(end.Wait(), kReportFailed);
    queue_.WaitUntilIdle();
    EXPECT_EQ(list_->Find(id)->state, DownloadState::Failed);
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), Gbk("下载失败，请重试！"));
    EXPECT_EQ(results_.Cell(0, SongColumn::kAddress), "") << "the next attempt resolves afresh";
    EXPECT_TRUE(Files().empty());
}

// An empty folder returns -1 before any request is made.
TEST_F(DownloadCommands, NoFolderStartsNothing) {
    JobEnd end;
    DownloadTarget target = Target(end);
    target.folder = "";
    const TakenRow row = SongRow("A", server_.Base() + "/media/a.mp3");
    EXPECT_EQ(StartSongDownload(results_, row, target, kAddressesInRows), -1);
    EXPECT_TRUE(server_.RequestsTo("/media/a.mp3").empty());
}

// The MV job's list entry keeps its page link, quality label and tags, and the file is named from
// the quality row's label.
TEST_F(DownloadCommands, MvIsSavedUnderQualityAndKeyword) {
    const int32_t row = qualities_.Append("720p");
    qualities_.SetCell(row, MvQualityColumn::kAddress, server_.Base() + "/media/a.mp3");
    JobEnd end;
    DownloadTarget target = Target(end);
    target.progress = &mvProgress_;
    const int64_t id =
        StartMvDownload(qualities_, TakeRow(qualities_, row, MvQualityColumn::kCount), target,
                        {"http://mv/?id=7", {Gbk("歌手"), Gbk("标题")}});
    ASSERT_GT(id, 0);
    EXPECT_EQ(end.Wait(), kReportDone);
    // The list keeps what a fresh address and the tags need.
    const auto listed = list_->Find(id);
    EXPECT_EQ(listed->kind, DownloadKind::Mv);
    EXPECT_EQ(listed->pageLink, "http://mv/?id=7");
    EXPECT_EQ(listed->quality, "720p");
    EXPECT_EQ(listed->artist, Gbk("歌手"));
    EXPECT_EQ(ReadFile(folder_ / "720p《凉凉》.MP4"), media_);
    EXPECT_EQ(qualities_.Cell(row, MvQualityColumn::kStatus), Gbk("下载完成"));
}

}  // namespace
}  // namespace tunelark
