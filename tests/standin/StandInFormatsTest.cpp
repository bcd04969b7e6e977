#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/MediaAddresses.h"
#include "standin/ByteRange.h"
#include "standin/Catalogue.h"
#include "standin/FaultSwitches.h"
#include "standin/MediaDamage.h"
#include "standin/ServiceReplies.h"
#include "standin/SitePages.h"
#include "standin/TextEscapes.h"
#include "text/CodePage.h"
#include "text/TextHelpers.h"

namespace tunelark::standin {
namespace {

constexpr const char* kBase = "http://mv.test";

// Collects one column of every row, converted from GBK to UTF-8 so that it compares against the
// UTF-8 literals below.
std::vector<std::string> Cells(const std::vector<FoundRow>& rows, std::size_t column) {
    std::vector<std::string> cells;
    for (const FoundRow& row : rows) cells.push_back(GbkToUtf8(row.at(column)));
    return cells;
}

// Matching ignores case and looks at both title and artist. The second argument caps the count, so
// two come back out of at least three. A blank keyword finds nothing.
TEST(StandInCatalogue, FindsByTitleOrArtistInAnyCase) {
    EXPECT_GE(FindSongs("凉凉", 10).size(), 3u);
    EXPECT_EQ(FindSongs("凉凉", 2).size(), 2u);
    EXPECT_EQ(FindSongs("nora VALE", 10).size(), 2u);
    EXPECT_EQ(FindSongs("it rain", 10).size(), 1u);  // "Let&nbsp;It&nbsp;Rain"
    EXPECT_TRUE(FindSongs("no such song", 10).empty());
    EXPECT_TRUE(FindSongs(" ", 10).empty());
    EXPECT_EQ(FindMvs("凉凉").size(), 2u);
    EXPECT_EQ(FindSongs("check LAB", 10).size(), 5u);
    EXPECT_EQ(FindMvs("Check Lab").size(), 1u);
}

// Batch numbers run from 01 to 40. For i = 0, to_string(101) is "101" and substr(1) leaves "01",
// which gives the title "练习曲 01" and the id "229001".
TEST(StandInCatalogue, OneKeywordFindsTheBatchOfFortyAndNoOtherKeywordOfTheTests) {
    const auto batch = FindSongs("练习曲", 100);
    ASSERT_EQ(batch.size(), 40u);
    std::map<std::string, int> songsByArtist;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const std::string number = std::to_string(101 + i).substr(1);
        EXPECT_EQ(batch[i]->title, "练习曲 " + number);
        EXPECT_EQ(batch[i]->id, "2290" + number);
        EXPECT_EQ(batch[i]->media, SongMedia::Untagged);
        EXPECT_TRUE(batch[i]->seconds >= 4 && batch[i]->seconds <= 6) << batch[i]->seconds;
        ++songsByArtist[batch[i]->artist];
    }
    // Four artists with nine songs each and four with one song each make the forty.
    EXPECT_EQ(songsByArtist, (std::map<std::string, int>{{"合唱团", 9},
                                                         {"青禾合唱团", 9},
                                                         {"晨星合唱团", 9},
                                                         {"海风合唱团", 9},
                                                         {"叶知秋", 1},
                                                         {"白小舟", 1},
                                                         {"程一帆", 1},
                                                         {"苏晚", 1}}));
    // Every keyword the other tests search the stand-in for.
    for (const char* keyword : {"凉凉", "没有这首歌", "Check Lab", "AAC Inside", "Salt", "长歌者",
                                "白鹭洲", "噪点", "nora VALE", "it rain", "rain"}) {
        // No keyword that the other tests use may return a batch song, so the batch cannot change
        // their result counts.
        for (const Song* song : FindSongs(keyword, 100)) {
            EXPECT_FALSE(song->title.starts_with("练习曲")) << keyword;
        }
    }
}

// The reply is read back by the client's ParseMusicSearchReply. Column 1 is the artist, column 2
// the title, and column 3 the song address built from kBase and the id. Both second arguments,
// searchMusicResult and cb, are read alike.
TEST(StandInFormats, MusicSearchReplyIsReadByTheClientsPatterns) {
    const auto songs = FindSongs("rain", 10);
    const auto rows =
        ParseMusicSearchReply(MusicSearchReply(songs, "searchMusicResult"), kBase).value();
    ASSERT_EQ(rows.size(), songs.size());
    EXPECT_EQ(Cells(rows, 1), (std::vector<std::string>{"The Quiet Hours", "Milo Hart"}));
    EXPECT_EQ(Cells(rows, 2), (std::vector<std::string>{"Let It Rain", "City Rain"}));
    EXPECT_EQ(Cells(rows, 3), (std::vector<std::string>{"http://mv.test/tool/song/?kwid=228909",
                                                        "http://mv.test/tool/song/?kwid=228910"}));
    const auto chinese =
        ParseMusicSearchReply(MusicSearchReply(FindSongs("凉凉", 10), "cb"), kBase).value();
    EXPECT_EQ(Cells(chinese, 2).at(2), "凉凉 (钢琴版)");
    EXPECT_EQ(Cells(chinese, 1).at(1), "许南风");
}

// The page is built as UTF-8 and converted to GBK before parsing. The keyword is wrapped in em
// tags in the page, yet the parsed title comes out without them. A page with no MVs parses to an
// empty list.
TEST(StandInFormats, MvSearchPageIsReadByTheClientsPatterns) {
    const std::string page = MvSearchPage("凉凉", FindMvs("凉凉"), "utf-8");
    const auto rows = ParseMvSearchPage(Utf8ToGbk(page), kBase).value();
    EXPECT_EQ(Cells(rows, 1), (std::vector<std::string>{"林间雪", "许南风"}));
    EXPECT_EQ(Cells(rows, 2), (std::vector<std::string>{"凉凉", "凉凉 (Live)"}));
    EXPECT_EQ(Cells(rows, 3), (std::vector<std::string>{"http://mv.test/mv/?id=5001",
                                                        "http://mv.test/mv/?id=5002"}));
    EXPECT_NE(page.find("<em>凉凉</em> (Live)"), std::string::npos);
    EXPECT_TRUE(
        ParseMvSearchPage(Utf8ToGbk(MvSearchPage("x", {}, "utf-8")), kBase).value().empty());
}

// A null song or MV yields a reply whose parse is empty. MV 5001 lists four qualities, with 432p
// first and 1080p last, while MV 5002 lists only 720p and 1080p.
TEST(StandInFormats, AddressRepliesCarryTheClientsMarkers) {
    const Song& song = *SongById("228901");
    EXPECT_EQ(ParseSongAddressReply(SongAddressReply(&song, "http://h:1", "callback")),
              "http://h:1/media/song/228901.mp3");
    EXPECT_EQ(ParseSongAddressReply(SongAddressReply(nullptr, "http://h:1", "callback")), "");

    const std::vector<MvQuality> all =
        ParseMvAddressReply(MvAddressReply(MvById("5001"), "http://b", "c"));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], (MvQuality{"432p", "http://b/media/mv/5001/432p.mp4"}));
    EXPECT_EQ(all[3], (MvQuality{"1080p", "http://b/media/mv/5001/1080p.mp4"}));
    EXPECT_EQ(ParseMvAddressReply(MvAddressReply(MvById("5002"), "http://b", "c")),
              (std::vector<MvQuality>{{"720p", "http://b/media/mv/5002/720p.mp4"},
                                      {"1080p", "http://b/media/mv/5002/1080p.mp4"}}));
    EXPECT_TRUE(ParseMvAddressReply(MvAddressReply(nullptr, "b", "c")).empty());
}

// The markers are converted to GBK before searching because the document itself is GBK. The
// version ends at '&' and the download address ends at '#'.
TEST(StandInFormats, UpdateDocumentIsGbkWithBothMarkers) {
    const std::string document = UpdateDocument("1.0.1", "http://h/d.html");
    EXPECT_EQ(TextBetween(document, Utf8ToGbk("【最新版本号】"), "&"), "1.0.1");
    EXPECT_EQ(TextBetween(document, Utf8ToGbk("【下载地址】"), "#"), "http://h/d.html");
}

// first and last are inclusive byte positions. They are not checked when the kind is
// kUnsatisfiable.
struct RangeCase {
    const char* header;
    RangeAnswer::Kind kind;
    int64_t first;
    int64_t last;
};

TEST(StandInEscapes, EachEscapesItsOwnBytesAndKeepsTheRest) {
    const struct {
        std::string (*escape)(std::string_view);
        std::string text;
        std::string escaped;
    } cases[] = {
        {PercentEscape, "a b~%'\"\\\x01\x7F\xE5\x87\x89", "a b~%25%27%22%5C%01%7F%E5%87%89"},
        {JsonEscape, "a \"q\" \\ \x1F'\xE5\x87\x89", "a \\\"q\\\" \\\\ \\u001F'\xE5\x87\x89"},
        {HtmlEscape, "<a href='x'>R & \"B\"</a>\x01",
         "&lt;a href=&#39;x&#39;&gt;R &amp; &quot;B&quot;&lt;/a&gt;\x01"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.escape(c.text), c.escaped) << c.text;
}

// With a 1000-byte file the last byte is 999, and bytes=-10 gives 990 to 999. A suffix or an end
// past the file clamps to the file. A start at 1000, or bytes=-0, cannot be met. Reversed,
// multiple, non-byte and non-numeric ranges fall back to the whole file.
TEST(StandInRanges, ResolvesOneRangeAgainstTheFileSize) {
    using Kind = RangeAnswer::Kind;
    const RangeCase cases[] = {
        {"", Kind::kWhole, 0, 999},
        {"bytes=0-99", Kind::kPart, 0, 99},
        {"bytes=900-", Kind::kPart, 900, 999},
        {"bytes=-10", Kind::kPart, 990, 999},
        {"bytes=-5000", Kind::kPart, 0, 999},
        {"bytes=990-5000", Kind::kPart, 990, 999},
        {"bytes=1000-", Kind::kUnsatisfiable, 0, -1},
        {"bytes=-0", Kind::kUnsatisfiable, 0, -1},
        {"bytes=5-1", Kind::kWhole, 0, 999},
        {"bytes=0-1,5-6", Kind::kWhole, 0, 999},
        {"items=0-1", Kind::kWhole, 0, 999},
        {"bytes=a-b", Kind::kWhole, 0, 999},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.header);
        const RangeAnswer answer = ResolveRange(c.header, 1000);
        EXPECT_EQ(answer.kind, c.kind);
        if (answer.kind == Kind::kUnsatisfiable) continue;
        EXPECT_EQ(answer.first, c.first);
        EXPECT_EQ(answer.last, c.last);
    }
}

// redirect=loop reads as -1, while status 99 and stall -1 fall outside their ranges and are
// dropped. Repeated setcookie values are kept in order. In Over, the receiver's set values win,
// and fields set only in base, such as nolength and rate, carry over.
TEST(StandInSwitches, ReadsSwitchesAndLetsTheRequestsOwnWin) {
    const FaultSwitches own = ParseFaultSwitches({{"drop", "100"},
                                                  {"redirect", "loop"},
                                                  {"status", "99"},
                                                  {"stall", "-1"},
                                                  {"setcookie", "a=1"},
                                                  {"setcookie", "b=2"},
                                                  {"norange", "1"},
                                                  {"kwId", "5"}});
    EXPECT_EQ(own.dropAfter, 100);
    EXPECT_EQ(own.redirects, -1);
    EXPECT_FALSE(own.status.has_value());   // out of range
    EXPECT_FALSE(own.stallMs.has_value());  // out of range
    EXPECT_EQ(own.cookies, (std::vector<std::string>{"a=1", "b=2"}));
    const FaultSwitches base =
        ParseFaultSwitches({{"drop", "5"}, {"nolength", "1"}, {"rate", "9"}});
    const FaultSwitches merged = own.Over(base);
    EXPECT_EQ(merged.dropAfter, 100);
    EXPECT_TRUE(merged.noLength && merged.ignoreRange);
    EXPECT_EQ(merged.rate, 9);
}

// body accepts only its exact lowercase names, cut accepts only 1 to 99, and damage accepts a bare
// number up to 90. When merged, cut 50 from the receiver beats 10 from base, while body comes from
// base.
TEST(StandInSwitches, ReadsTheSwitchesForOtherBytesThanTheMedia) {
    const struct {
        const char* name;
        const char* value;
        std::optional<WrongBody> body;
        std::optional<int> cut;
        std::optional<int> damage;
    } cases[] = {
        {"body", "html", WrongBody::kHtml, {}, {}},
        {"body", "html-as-media", WrongBody::kHtmlAsMedia, {}, {}},
        {"body", "json", WrongBody::kJson, {}, {}},
        {"body", "empty", WrongBody::kEmpty, {}, {}},
        {"body", "HTML", {}, {}, {}},
        {"cut", "1", {}, 1, {}},
        {"cut", "99", {}, 99, {}},
        {"cut", "100", {}, {}, {}},
        {"cut", "0", {}, {}, {}},
        {"damage", "90", {}, {}, 90},
        {"damage", "91", {}, {}, {}},
        {"damage", "5%", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const FaultSwitches faults = ParseFaultSwitches({{c.name, c.value}});
        EXPECT_EQ(faults.body, c.body);
        EXPECT_EQ(faults.cutPercent, c.cut);
        EXPECT_EQ(faults.damagePercent, c.damage);
    }
    const FaultSwitches merged = ParseFaultSwitches({{"cut", "50"}})
                                     .Over(ParseFaultSwitches({{"body", "json"}, {"cut", "10"}}));
    EXPECT_EQ(merged.body, WrongBody::kJson);
    EXPECT_EQ(merged.cutPercent, 50);
}

class StandInDamage : public testing::Test {
protected:
    // The folder name carries the process id, so test processes running at once do not share it.
    // The source is 1000 bytes cycling from a to z.
    void SetUp() override {
        folder_ = std::filesystem::path(testing::TempDir()) /
                  ("standin-damage-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        for (int i = 0; i < 1000; ++i) source_ += static_cast<char>('a' + i % 26);
        std::ofstream(folder_ / "source", std::ios::binary) << source_;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Read(const std::string& name) const {
        std::ifstream stream(folder_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder_;
    std::string source_;
};

TEST_F(StandInDamage, CutCopyKeepsTheFirstPercentOnly) {
    // Each percent keeps 10 × percent bytes of the 1000-byte source; 50, for example, keeps the
    // first 500.
    for (const int percent : {1, 10, 50, 99}) {
        ASSERT_TRUE(WriteCutCopy(folder_ / "source", folder_ / "cut", percent));
        EXPECT_EQ(Read("cut"), source_.substr(0, 10 * static_cast<std::size_t>(percent)));
    }
    std::ofstream(folder_ / "one", std::ios::binary) << "x";
    // Ten percent of a one-byte file would round down to zero bytes, yet the one byte is written.
    ASSERT_TRUE(WriteCutCopy(folder_ / "one", folder_ / "cut", 10));
    EXPECT_EQ(Read("cut"), "x");  // never an empty file
    // 100% is refused, and so is a missing source.
    EXPECT_FALSE(WriteCutCopy(folder_ / "source", folder_ / "cut", 100));
    EXPECT_FALSE(WriteCutCopy(folder_ / "missing", folder_ / "cut", 50));
}

// At 10% of 1000 bytes, 100 bytes are overwritten in the middle, from 450 to 549, since (1000 -
// 100) / 2 = 450. At least 95 of those bytes must differ from the source. Two runs must match byte
// for byte, and 91% is refused.
TEST_F(StandInDamage, DamagedCopyOverwritesTheMiddleAlikeEachTime) {
    ASSERT_TRUE(WriteDamagedCopy(folder_ / "source", folder_ / "first", 10));
    ASSERT_TRUE(WriteDamagedCopy(folder_ / "source", folder_ / "second", 10));
    const std::string damaged = Read("first");
    ASSERT_EQ(damaged.size(), source_.size());
    EXPECT_EQ(damaged.substr(0, 450), source_.substr(0, 450));
    EXPECT_EQ(damaged.substr(550), source_.substr(550));
    int changed = 0;
    for (std::size_t at = 450; at < 550; ++at) changed += damaged[at] != source_[at];
    EXPECT_GE(changed, 95);
    EXPECT_EQ(Read("second"), damaged);
    EXPECT_FALSE(WriteDamagedCopy(folder_ / "source", folder_ / "third", 91));
}

// Only the redirect number drops by one and the other parameters stay in place. redirect=loop is
// left as it is.
TEST(StandInSwitches, EachRedirectLowersTheCount) {
    EXPECT_EQ(WithOneRedirectLess("/m.mp3?redirect=3&drop=5"), "/m.mp3?redirect=2&drop=5");
    EXPECT_EQ(WithOneRedirectLess("/m.mp3?a=1&redirect=1"), "/m.mp3?a=1&redirect=0");
    EXPECT_EQ(WithOneRedirectLess("/m.mp3?redirect=loop"), "/m.mp3?redirect=loop");
}

}  // namespace
}  // namespace tunelark::standin
