/*
 * Tests the two search parsers. ParseMusicSearchReply reads the music service's script reply, and
 * ParseMvSearchPage reads a GBK MV results page. Both return numbered rows of GBK cells, each with
 * a page link built on the given base. The cases cover saved replies, details paired with ids or
 * links by position, and layouts that differ by whitespace. They also cover megabytes of random or
 * repeated unclosed input. At the row cap the whole list is returned; past the cap, or when
 * matching gives up, the result holds no value rather than a shortened list.
 */
#include <gtest/gtest.h>

#include <random>

#include "LargeReplies.h"
#include "TestTexts.h"
#include "catalog/CatalogSearch.h"
#include "catalog/Rows.h"

namespace tunelark {
namespace {

using test::Gbk;

const std::string kBase = "http://mv.example";

// Reads one parsed cell back as UTF-8. at() throws on a missing row or column instead of reading
// past the end.
std::string Cell(const std::vector<FoundRow>& rows, size_t row, int32_t column) {
    return GbkToUtf8(rows.at(row).at(static_cast<size_t>(column)));
}

TEST(MusicSearchParse, SavedReplyGivesNumberedRowsWithArtistTitleAndPageLink) {
    const auto rows =
        ParseMusicSearchReply(test::ReadTestFile("music_search_reply.txt"), kBase).value();
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Cell(rows, i, SongColumn::kNumber), std::to_string(i + 1));
        EXPECT_EQ(rows[i].size(), 4u) << "address and status start empty";
    }
    EXPECT_EQ(Cell(rows, 0, SongColumn::kArtist), "张杰");
    EXPECT_EQ(Cell(rows, 0, SongColumn::kTitle), "凉凉");
    EXPECT_EQ(Cell(rows, 0, SongColumn::kPageLink), kBase + "/tool/song/?kwid=228908");
    EXPECT_EQ(Cell(rows, 1, SongColumn::kTitle), "凉凉 (Live)");
    EXPECT_EQ(Cell(rows, 2, SongColumn::kArtist), "Mia O'Neil");
    EXPECT_EQ(Cell(rows, 2, SongColumn::kTitle), "Cold Cold Night") << "&NBSP; in any case";
}

TEST(MusicSearchParse, RowsFollowSongIdsAndPairDetailsByPosition) {
    const Text reply =
        "{'ARTIST':'A','ALIAS':'','ARTISTID':'1','ALBUM':'T1&amp;x','MP3RID':'MP3_11'},"
        "{'ARTIST':'B','ALIAS':'','ARTISTID':'2','ALBUM':'T2','MP3RID':'MP3_22'},"
        "{'MP3RID':'MP3_33'}";
    // Rows follow the MP3RID matches. Artist and title come from the detail match at the same
    // position, so the third, with no details, gets empty cells.
    const auto rows = ParseMusicSearchReply(reply, kBase).value();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Cell(rows, 0, SongColumn::kTitle), "T1&amp;x") << "other entities stay";
    EXPECT_EQ(Cell(rows, 1, SongColumn::kArtist), "B");
    EXPECT_EQ(Cell(rows, 2, SongColumn::kArtist), "");
    EXPECT_EQ(Cell(rows, 2, SongColumn::kTitle), "");
    // The kwid is the digits after MP3_ in that row's MP3RID.
    EXPECT_EQ(Cell(rows, 2, SongColumn::kPageLink), kBase + "/tool/song/?kwid=33");
}

TEST(MusicSearchParse, EmptyKeywordStillFormsTheQuery) {
    // The query is still formed whole with all= left empty, and it ends with a trailing &.
    EXPECT_EQ(MusicSearchAddress("", "http://m"),
              "http://m/r.s?all=&ft=music&client=kt&cluster=0&rn=10&rformat=json&callback="
              "searchMusicResult&encoding=utf8&vipver=MUSIC_8.0.3.1&");
}

Text SavedMvPage() {
    return Gbk(test::ReadTestFile("mv_search_page.html"));
}

TEST(MvSearchParse, SavedPageGivesRowsWithoutEmTagsAndLinksPairedByPosition) {
    const auto rows = ParseMvSearchPage(SavedMvPage(), kBase).value();
    // The third MV's abstract spans two lines and does not match; the links do not know that.
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Cell(rows, i, SongColumn::kNumber), std::to_string(i + 1));
        const std::string title = Cell(rows, i, SongColumn::kTitle);
        EXPECT_EQ(title.find("<em>"), std::string::npos) << title;
        EXPECT_EQ(title.find("<EM>"), std::string::npos) << title;
        EXPECT_EQ(title.find("</"), std::string::npos) << title;
    }
    EXPECT_EQ(Cell(rows, 0, SongColumn::kPageLink), kBase + "/mv/?id=10001");
    EXPECT_EQ(Cell(rows, 2, SongColumn::kTitle), "Cold Cold Night (凉凉 English cover)");
    EXPECT_EQ(Cell(rows, 2, SongColumn::kArtist), "Mia O'Neil &amp; Friends");
    EXPECT_EQ(Cell(rows, 2, SongColumn::kPageLink), kBase + "/mv/?id=10003");
}

TEST(MvSearchParse, PageLaidOutOtherwiseGivesNoRows) {
    // Swapping tabs for four spaces, or cutting each CRLF to LF, breaks the exact whitespace the
    // patterns expect, so either page yields an empty list rather than a failure.
    Text spaces = SavedMvPage();
    for (size_t at = 0; (at = spaces.find('\t', at)) != Text::npos;) spaces.replace(at, 1, "    ");
    EXPECT_TRUE(ParseMvSearchPage(spaces, kBase).value().empty());

    Text lineFeeds = SavedMvPage();
    for (size_t at = 0; (at = lineFeeds.find("\r\n", at)) != Text::npos;) lineFeeds.erase(at, 1);
    EXPECT_TRUE(ParseMvSearchPage(lineFeeds, kBase).value().empty());
}

TEST(MvSearchParse, RowsBeyondTheLinksGetTheBareBase) {
    const Text abstract =
        Text("<div class=\"c-abstract\">\r\n\t\t\t\t\t\tT<Em>x</eM>\r\n\t\t\t\t\t</div>") +
        "\r\n\t\t\t\t\t<div class=\"structure-words-vertical\">\r\n\t\t\t\t\t\t"
        "<span>\r\n\t\t\t\t\t\t\t<span class=\"preBold\">" +
        Gbk("歌手：") + "</span>S\r\n\t\t\t\t\t\t</span>";
    // A lone abstract with no link: the title drops <Em> and </eM> whatever their case. With no
    // link at that position, the page link is the bare base.
    const auto rows = ParseMvSearchPage(abstract, kBase).value();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Cell(rows, 0, SongColumn::kTitle), "Tx");
    EXPECT_EQ(Cell(rows, 0, SongColumn::kArtist), "S");
    EXPECT_EQ(Cell(rows, 0, SongColumn::kPageLink), kBase);
}

TEST(SearchParse, MegabytesOfJunkGiveNoRows) {
    // A fixed seed gives the same junk each run. Bytes range from 1 to 255, so no NUL appears, and
    // 5u << 20 makes 5 MiB of them.
    std::mt19937 random(7);
    Text junk(5u << 20, '\0');
    for (char& c : junk) c = static_cast<char>(random() % 255 + 1);
    EXPECT_TRUE(ParseMusicSearchReply(junk, kBase).value().empty());
    EXPECT_TRUE(ParseMvSearchPage(junk, kBase).value().empty());

    // Openings without their closings, over and over, on one line.
    Text openings;
    while (openings.size() < (1u << 20)) openings += "'MP3RID':'MP3_<div class=\"c-abstract\">\r\n";
    // Each line opens both the music id pattern and the MV abstract pattern and never closes them;
    // both parsers must still return empty.
    EXPECT_TRUE(ParseMusicSearchReply(openings, kBase).value().empty());
    EXPECT_TRUE(ParseMvSearchPage(openings, kBase).value().empty());
}

// Replies far larger than a page of ten: read whole up to the row cap, refused beyond it, and
// refused when the engine gives up part-way - never a shortened list.
TEST(SearchParse, LargeRepliesAreReadWholeOrRefused) {
    // Exactly kMaxFoundRows rows are read in full, down to the last row's artist and link.
    const auto music = ParseMusicSearchReply(test::MusicReplyWithRows(kMaxFoundRows), kBase);
    ASSERT_TRUE(music.has_value());
    ASSERT_EQ(music->size(), kMaxFoundRows);
    const std::string last = std::to_string(kMaxFoundRows);
    EXPECT_EQ(Cell(*music, kMaxFoundRows - 1, SongColumn::kArtist), "A" + last);
    EXPECT_EQ(Cell(*music, kMaxFoundRows - 1, SongColumn::kPageLink),
              kBase + "/tool/song/?kwid=" + last);

    const auto mv = ParseMvSearchPage(test::MvPageWithRows(kMaxFoundRows), kBase);
    ASSERT_TRUE(mv.has_value());
    ASSERT_EQ(mv->size(), kMaxFoundRows);
    EXPECT_EQ(Cell(*mv, kMaxFoundRows - 1, SongColumn::kTitle), "T" + last);
    EXPECT_EQ(Cell(*mv, kMaxFoundRows - 1, SongColumn::kPageLink), kBase + "/mv/?id=" + last);

    // One row past the cap gives no value at all, not the first kMaxFoundRows.
    EXPECT_FALSE(ParseMusicSearchReply(test::MusicReplyWithRows(kMaxFoundRows + 1), kBase));
    EXPECT_FALSE(ParseMvSearchPage(test::MvPageWithRows(kMaxFoundRows + 1), kBase));

    // Rows, then a stretch on which the details pattern exhausts the engine's work limit.
    Text hostile = test::MusicReplyWithRows(10) + "'ARTIST':'x";
    for (int i = 0; i < 20'000; ++i) hostile += "','ALIAS':'','";
    // Ten good rows come before the stretch, yet the reply is refused rather than cut to those
    // ten.
    EXPECT_FALSE(ParseMusicSearchReply(hostile, kBase));
}

}  // namespace
}  // namespace tunelark
