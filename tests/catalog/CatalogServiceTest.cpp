/*
 * Exercises the catalog's network calls directly, without the command layer: searches, song and MV
 * address lookups, online listening and MV quality resolution, each against a local replay server.
 * The fixture points every service base at that server and keeps a result store and a quality
 * store. A TakenRow captured from a result row is what the row-writing functions use to find their
 * row again later. Tests check both the stored rows and the exact requests the server saw:
 * targets, query encoding, time stamps and headers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LargeReplies.h"
#include "ReplayServer.h"
#include "TestTexts.h"
#include "catalog/CatalogSearch.h"
#include "catalog/MediaAddresses.h"
#include "catalog/RowCommands.h"
#include "catalog/Rows.h"
#include "platform/RowStore.h"

namespace tunelark {
namespace {

using test::Gbk;

constexpr const char* kSongService = "/tool/song/ajax/api.php";
constexpr const char* kMvService = "/tool/jiexi/ajax/ajax.php";
constexpr const char* kDefaultAgent =
    "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";

class CatalogService : public ::testing::Test {
protected:
    ServiceConfig Config() const {
        // The designated fields show which base each service uses; all four go to the replay
        // server.
        return ServiceConfig{.musicBase = server_.Base(),
                             .mvBase = server_.Base(),
                             .updateBase = server_.Base(),
                             .probeUrl = server_.Base()};
    }
    Text SongLink(const std::string& id) const { return server_.Base() + "/tool/song/?kwid=" + id; }

    // A result row holding a song page link (and, when given, a cached address).
    TakenRow SongRow(const std::string& id, const Text& cached = "") {
        // The row is taken right after it is filled, so the TakenRow holds the link and the
        // optional cached address.
        const int32_t row = results_.Append("1");
        results_.SetCell(row, SongColumn::kPageLink, SongLink(id));
        results_.SetCell(row, SongColumn::kAddress, cached);
        return TakeRow(results_, row, SongColumn::kCount);
    }

    test::ReplayServer server_;
    RowStore results_{SongColumn::kCount};
    RowStore qualities_{MvQualityColumn::kCount};
};

// The canned reply lists three songs, whose page links are built on the song base.
TEST_F(CatalogService, MusicSearchSendsTheKeywordAndFillsRows) {
    server_.Reply("/r.s", test::ReadTestFile("music_search_reply.txt"));
    const auto rows =
        std::get<FoundRows>(FetchSearch(SearchMode::Music, Gbk("凉凉"), Config())).value();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][SongColumn::kPageLink], server_.Base() + "/tool/song/?kwid=228908");

    (void)FetchSearch(SearchMode::Music, "", Config());
    (void)FetchSearch(SearchMode::Music, "C++ & A#1", Config());
    // Three requests: the keyword, an empty keyword, and one with reserved characters.
    const auto seen = server_.RequestsTo("/r.s");
    ASSERT_EQ(seen.size(), 3u);
    // Fixed query tail appended after the keyword in every music search.
    const std::string tail =
        "&ft=music&client=kt&cluster=0&rn=10&rformat=json&callback=searchMusicResult"
        "&encoding=utf8&vipver=MUSIC_8.0.3.1&";
    EXPECT_EQ(seen[0].target, "/r.s?all=%E5%87%89%E5%87%89" + tail);
    // An empty keyword still sends all= followed directly by the tail.
    EXPECT_EQ(seen[1].target, "/r.s?all=" + tail);
    // Reserved characters are percent-encoded: '+' as %2B, space as %20, '&' as %26 and '#' as
    // %23, so "C++ & A#1" cannot split the query.
    EXPECT_EQ(seen[2].target, "/r.s?all=C%2B%2B%20%26%20A%231" + tail);
}

// One row over kMaxFoundRows makes the whole reply rejected: the fetch yields no rows and
// RunSearch adds none to the store.
TEST_F(CatalogService, ASearchWithMoreRowsThanItReadsAddsNone) {
    server_.Reply("/r.s", test::MusicReplyWithRows(kMaxFoundRows + 1));
    EXPECT_FALSE(std::get<FoundRows>(FetchSearch(SearchMode::Music, "k", Config())).has_value());
    SearchSession session(results_);
    EXPECT_EQ(RunSearch(SearchMode::Music, "k", session.Begin(), Config()), 0);
    EXPECT_EQ(results_.RowCount(), 0);
}

TEST_F(CatalogService, MvSearchSendsTheKeywordAndFillsRows) {
    server_.Reply("/so", test::ReadTestFile("mv_search_page.html"));
    const auto rows =
        std::get<FoundRows>(FetchSearch(SearchMode::Mv, Gbk("凉凉"), Config())).value();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][SongColumn::kPageLink], server_.Base() + "/mv/?id=10002");
    const auto seen = server_.RequestsTo("/so");
    ASSERT_EQ(seen.size(), 1u);
    // The MV search sends the keyword as q, percent-encoded as in the music search, followed by
    // nsid=3.
    EXPECT_EQ(seen[0].target, "/so?q=%E5%87%89%E5%87%89&nsid=3");
}

// The older search waits at the server while a newer ticket is issued and its MV search adds three
// rows; released afterwards, the older one reports 0 added and the store keeps the MV rows.
TEST_F(CatalogService, ANewerSearchSupersedesARunningOne) {
    server_.Reply("/r.s", test::ReadTestFile("music_search_reply.txt"), /*held=*/true);
    server_.Reply("/so", test::ReadTestFile("mv_search_page.html"));
    SearchSession session(results_);
    const SearchTicket older = session.Begin();
    int32_t olderAdded = -1;
    // Runs on its own thread because the held reply blocks it until Release.
    std::thread search([&] { olderAdded = RunSearch(SearchMode::Music, "a", older, Config()); });
    ASSERT_TRUE(server_.WaitForRequests(1));

    EXPECT_EQ(RunSearch(SearchMode::Mv, "b", session.Begin(), Config()), 3);
    server_.Release();
    search.join();
    EXPECT_EQ(olderAdded, 0);
    ASSERT_EQ(results_.RowCount(), 3);
    EXPECT_EQ(results_.Cell(2, SongColumn::kPageLink), server_.Base() + "/mv/?id=10003");
}

// The kwid in the song link is sent as kwId; the stamp after _= varies, so IsStamped checks the
// fixed part.
TEST_F(CatalogService, SongAddressRequestCarriesStampAgentAndReferer) {
    server_.Reply(kSongService,
                  "callback({\"a\":1,\"hcVideoUrl\":\"http://media/s.mp3\",\"b\":2})");
    // The address is read from the hcVideoUrl field, whatever other fields surround it.
    EXPECT_EQ(ResolveSongAddress(SongLink("228908"), Config()), "http://media/s.mp3");

    const auto seen = server_.RequestsTo(kSongService);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(
        test::IsStamped(seen[0].target, "/tool/song/ajax/api.php?callback=callback&kwId=228908&_="))
        << seen[0].target;
    // Exactly one User-Agent header, carrying the default agent string.
    EXPECT_EQ(seen[0].headers.count("User-Agent"), 1u);
    EXPECT_EQ(seen[0].headers.find("User-Agent")->second, kDefaultAgent);
    // The referer is the song's own page link.
    EXPECT_EQ(seen[0].headers.find("Referer")->second, SongLink("228908"));
}

TEST_F(CatalogService, MvAddressRequestCarriesStampAgentAndReferer) {
    server_.Reply(kMvService, "x");
    // A reply without any address field resolves to an empty list.
    EXPECT_TRUE(ResolveMvAddresses(server_.Base() + "/mv/?id=10002", Config()).empty());
    const auto seen = server_.RequestsTo(kMvService);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(test::IsStamped(seen[0].target,
                                "/tool/jiexi/ajax/ajax.php?callback=callback&videoId=10002&_="))
        << seen[0].target;
    EXPECT_EQ(seen[0].headers.find("User-Agent")->second, kDefaultAgent);
    // The referer is rebuilt from the video id on the jiexi page, not taken from the /mv/ link.
    EXPECT_EQ(seen[0].headers.find("Referer")->second, server_.Base() + "/tool/jiexi/?id=10002");
}

TEST_F(CatalogService, RepliesWithoutAnAddressResolveToNothing) {
    // An empty reply, JSON without the field, a value that never closes, and 1 MiB of 0x01 bytes;
    // each must give no song address and no MV address.
    const std::string replies[] = {
        "",
        "callback({\"error\":\"unknown song\"})",
        ",\"hcVideoUrl\":\"http://never-closed",
        std::string(1 << 20, '\x01'),
    };
    for (const std::string& reply : replies) {
        server_.Reply(kSongService, reply);
        server_.Reply(kMvService, reply);
        // The first 40 bytes of the reply identify which case failed.
        EXPECT_EQ(ResolveSongAddress(SongLink("1"), Config()), "") << reply.substr(0, 40);
        EXPECT_TRUE(ResolveMvAddresses(server_.Base() + "/mv/?id=1", Config()).empty());
    }
    // The song's marker begins with the comma before the field; the MV's do not.
    server_.Reply(kSongService, "{\"hcVideoUrl\":\"http://first-field\"}");
    // With the field first in the object no comma comes before it, so no address is found.
    EXPECT_EQ(ResolveSongAddress(SongLink("1"), Config()), "");

    // No server at all.
    ServiceConfig gone = Config();
    gone.mvBase = "http://127.0.0.1:1";
    EXPECT_EQ(ResolveSongAddress(SongLink("1"), gone), "");
}

// A cached address is played as is: no request reaches the server and the status shows playing.
TEST_F(CatalogService, ListenOnlineUsesTheCachedAddressWithoutARequest) {
    const TakenRow row = SongRow("5", "http://media/cached.mp3");
    std::vector<Text> played;
    EXPECT_TRUE(ListenOnline(
        results_, row, [&](const Text& a) { played.push_back(a); }, Config()));
    EXPECT_EQ(played, std::vector<Text>{"http://media/cached.mp3"});
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), Gbk("解析成功，播放中"));
}

// A reply without the field fails the listen without calling play and leaves kAddress empty, so
// the next listen asks again.
TEST_F(CatalogService, AFailedListenLeavesTheCacheEmptyAndTheNextOneAsksAgain) {
    server_.Reply(kSongService, "callback({})");
    const TakenRow row = SongRow("7");
    std::vector<Text> played;
    const auto play = [&](const Text& a) { played.push_back(a); };
    EXPECT_FALSE(ListenOnline(results_, row, play, Config()));
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), Gbk("解析失败，请重试！"));
    EXPECT_EQ(results_.Cell(0, SongColumn::kAddress), "");
    EXPECT_TRUE(played.empty());

    // The pause lets the time stamp advance, so the two lookup targets can differ.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server_.Reply(kSongService, ",\"hcVideoUrl\":\"http://media/7.mp3\"");
    // A fresh TakenRow from row 0 resolves, caches and plays the new address.
    EXPECT_TRUE(ListenOnline(results_, TakeRow(results_, 0, SongColumn::kCount), play, Config()));
    EXPECT_EQ(results_.Cell(0, SongColumn::kAddress), "http://media/7.mp3");
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), Gbk("解析成功，播放中"));
    EXPECT_EQ(played, std::vector<Text>{"http://media/7.mp3"});

    const auto seen = server_.RequestsTo(kSongService);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].target, seen[1].target) << "a fresh time stamp each time";
}

// After Clear and a new Append, index 0 holds a different row; the listen still succeeds but
// writes neither status nor address into it.
TEST_F(CatalogService, ListenOnlineWritesIntoTheRowItTookEvenAfterTheListChanged) {
    server_.Reply(kSongService, ",\"hcVideoUrl\":\"http://media/1.mp3\"");
    const TakenRow taken = SongRow("1");
    results_.Clear();
    results_.Append("new");
    EXPECT_TRUE(ListenOnline(
        results_, taken, [](const Text&) {}, Config()));
    EXPECT_EQ(results_.Cell(0, SongColumn::kStatus), "") << "the taken row is gone";
    EXPECT_EQ(results_.Cell(0, SongColumn::kAddress), "");
}

// The first reply has he, hc and sh fields with hc empty: only 720p and 1080p are added, the empty
// one skipped. The second adds 432p from hc, and the third reply has no address and adds nothing.
TEST_F(CatalogService, ResolvingMvsAppendsTheirQualitiesInOrder) {
    server_.Reply(kMvService,
                  "callback({\"heVideoUrl\":\"http://v/720\",\"hcVideoUrl\":\"\","
                  "\"shVideoUrl\":\"http://v/1080\"})");
    const int32_t first = results_.Append("1");
    results_.SetCell(first, SongColumn::kPageLink, server_.Base() + "/mv/?id=1");
    const int32_t second = results_.Append("2");
    results_.SetCell(second, SongColumn::kPageLink, server_.Base() + "/mv/?id=2");

    // ResolveMvRow returns the qualities it found for that row.
    EXPECT_EQ(
        ResolveMvRow(results_, TakeRow(results_, first, SongColumn::kCount), qualities_, Config())
            .size(),
        2u);
    server_.Reply(kMvService, "{\"hcVideoUrl\":\"http://v/432\"}");
    (void)ResolveMvRow(results_, TakeRow(results_, second, SongColumn::kCount), qualities_,
                       Config());
    server_.Reply(kMvService, "nothing");
    (void)ResolveMvRow(results_, TakeSelectedRow(results_, SongColumn::kCount), qualities_,
                       Config());

    ASSERT_EQ(qualities_.RowCount(), 3);
    const std::pair<Text, Text> expected[] = {
        {"720p", "http://v/720"}, {"1080p", "http://v/1080"}, {"432p", "http://v/432"}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(qualities_.Cell(i, MvQualityColumn::kLabel), expected[i].first);
        EXPECT_EQ(qualities_.Cell(i, MvQualityColumn::kAddress), expected[i].second);
    }
    // Both rows that yielded qualities get the resolved status.
    EXPECT_EQ(results_.Cell(first, SongColumn::kStatus), Gbk("解析完成"));
    EXPECT_EQ(results_.Cell(second, SongColumn::kStatus), Gbk("解析完成"));
}

}  // namespace
}  // namespace tunelark
