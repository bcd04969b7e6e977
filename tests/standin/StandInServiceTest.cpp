#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/MediaAddresses.h"
#include "net/RequestFailure.h"
#include "net/WebRequest.h"
#include "tests/standin/StandInFetch.h"
#include "tests/standin/StandInProcess.h"
#include "text/CodePage.h"
#include "text/TextHelpers.h"

namespace tunelark {
namespace {

using test::Exchange;
using test::Fetch;
using test::FetchRange;
using test::HasHeader;
using test::StandInProcess;

// Path of the song that the size, range and fault-switch checks below all compare against song_.
constexpr const char* kSong = "/media/song/228901.mp3";

class StandInService : public testing::Test {
protected:
    static void SetUpTestSuite() {
        standIn_ = std::make_unique<StandInProcess>();
        // An empty Base() is how StandInProcess reports a failed start;
        // RefusesToListenBeyondLoopback relies on the same signal.
        ASSERT_FALSE(standIn_->Base().empty()) << "tunelark-standin did not start";
        services_ = ServiceConfig{Base(), Base(), Base(), Base() + "/probe"};
        // Fetched once with no switches set, so every later body comparison depends on this fetch
        // being the undamaged song.
        song_ = Fetch(Base() + kSong).bytes;
    }
    // Destroying the StandInProcess ends the server after the suite's last test.
    static void TearDownTestSuite() { standIn_.reset(); }

    static std::string Base() { return standIn_->Base(); }

    static std::unique_ptr<StandInProcess> standIn_;
    static ServiceConfig services_;
    static std::string song_;  // the whole song as served
};

std::unique_ptr<StandInProcess> StandInService::standIn_;
ServiceConfig StandInService::services_;
std::string StandInService::song_;

TEST_F(StandInService, AnswersTheConnectivityCheck) {
    EXPECT_EQ(Fetch(Base() + "/probe").status, "200 OK");
}

TEST_F(StandInService, MusicSearchAsTheClientReadsIt) {
    // std::get throws bad_variant_access if the search returns something other than FoundRows, and
    // .value() throws on an empty result, so any failed search fails the test.
    const auto rows = std::get<FoundRows>(FetchMusicSearch(Utf8ToGbk("凉凉"), services_)).value();
    ASSERT_GE(rows.size(), 3u);
    // Row fields arrive in GBK and are converted before they are compared with UTF-8 literals;
    // field 3 is the resolve address, which is plain ASCII under the base.
    EXPECT_EQ(GbkToUtf8(rows[0][1]), "林间雪");
    EXPECT_EQ(GbkToUtf8(rows[0][2]), "凉凉");
    EXPECT_EQ(rows[0][3], Base() + "/tool/song/?kwid=228901");
    // A search that matches nothing still yields FoundRows, holding an empty list rather than a
    // failure.
    EXPECT_TRUE(
        std::get<FoundRows>(FetchMusicSearch(Utf8ToGbk("没有这首歌"), services_)).value().empty());
}

// The client's own request with another row count.
std::string WithRowCount(const std::string& address, const std::string& rows) {
    // Only the first "&rn=" is replaced, and a missing one gives "", which the test guards against
    // with its ASSERT.
    const std::size_t from = address.find("&rn=");
    if (from == std::string::npos) return "";
    // Keeps everything from the next '&' onward, so "...&rn=20&x=1" with "40" becomes
    // "...&rn=40&x=1"; this expects another parameter after rn, since a npos from find makes
    // substr throw std::out_of_range.
    return address.substr(0, from) + "&rn=" + rows + address.substr(address.find('&', from + 1));
}

TEST_F(StandInService, MusicSearchFindsTheWholeBatchWhenAskedForEnoughRows) {
    const std::string clients = MusicSearchAddress(Utf8ToGbk("练习曲"), Base());
    ASSERT_NE(clients.find("&rn="), std::string::npos);
    // Rows asked for, then rows expected: this batch holds 40, so asking for 100 still finds 40.
    const std::pair<const char*, std::size_t> cases[] = {{"10", 10}, {"40", 40}, {"100", 40}};
    for (const auto& [rows, found] : cases) {
        SCOPED_TRACE(rows);
        const auto parsed =
            ParseMusicSearchReply(Fetch(WithRowCount(clients, rows)).text, Base()).value();
        ASSERT_EQ(parsed.size(), found);
        // The last row's kwid is "2290" followed by the count found, e.g. 10 gives 229010 and 40
        // gives 229040.
        EXPECT_EQ(GbkToUtf8(parsed.back()[1]), found == 40 ? "苏晚" : "青禾合唱团");
        EXPECT_EQ(parsed.back()[3], Base() + "/tool/song/?kwid=2290" + std::to_string(found));
    }
    // One of them all the way: a short MP3 without tags.
    const Text address = ResolveSongAddress(Base() + "/tool/song/?kwid=229040", services_);
    EXPECT_EQ(address, Base() + "/media/song/229040.mp3");
    const Exchange song = Fetch(address);
    EXPECT_TRUE(song.bytes.starts_with("\xFF\xFB"));
    EXPECT_GT(song.bytes.size(), 100'000u);  // 4-6 s at 320 kbit/s
    EXPECT_LT(song.bytes.size(), 300'000u);
}

TEST_F(StandInService, MvSearchAsTheClientReadsIt) {
    const auto rows = std::get<FoundRows>(FetchMvSearch(Utf8ToGbk("凉凉"), services_)).value();
    // Unlike the music search, this query's MV search has exactly two rows, and the second one is
    // checked.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(GbkToUtf8(rows[1][1]), "许南风");
    EXPECT_EQ(GbkToUtf8(rows[1][2]), "凉凉 (Live)");
    EXPECT_EQ(rows[1][3], Base() + "/mv/?id=5002");
    // The same page in GBK, declared so, reads the same; the UTF-8 page was converted.
    const Exchange gbk = Fetch(Base() + "/so?q=%E5%87%89%E5%87%89&nsid=3&charset=gbk");
    EXPECT_NE(gbk.bytes.find("\xC1\xB9\xC1\xB9"), std::string::npos);  // 凉凉 in GBK
    // The page is declared as GBK, so its text should parse into the same two rows as the
    // converted UTF-8 page.
    EXPECT_EQ(ParseMvSearchPage(gbk.text, Base()).value().size(), 2u);
    // The MV page address in field 3 answers on its own.
    EXPECT_EQ(Fetch(Base() + "/mv/?id=5002").status, "200 OK");
}

TEST_F(StandInService, SongAddressLeadsToTheSong) {
    const Text address = ResolveSongAddress(Base() + "/tool/song/?kwid=228901", services_);
    EXPECT_EQ(address, Base() + kSong);
    // An unknown kwid resolves to an empty Text rather than an error.
    EXPECT_EQ(ResolveSongAddress(Base() + "/tool/song/?kwid=1", services_), "");
    // These bounds put the song's end inside its fourth MiB (3,145,728 to 4,194,304 bytes), which
    // the range checks in ServesTheMediaWithLengthLocationAndRanges depend on.
    EXPECT_GE(song_.size(), 3'000'000u);
    EXPECT_LE(song_.size(), 4'194'304u);
    EXPECT_TRUE(song_.starts_with("ID3") || song_.starts_with("\xFF\xFB"));
}

TEST_F(StandInService, MvAddressesLeadToTheVideos) {
    const auto two = ResolveMvAddresses(Base() + "/mv/?id=5002", services_);
    // Qualities come back in server order; the first for 5002 is labelled 720p.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].label, "720p");
    EXPECT_EQ(ResolveMvAddresses(Base() + "/mv/?id=5001", services_).size(), 4u);
    EXPECT_TRUE(ResolveMvAddresses(Base() + "/mv/?id=9", services_).empty());
    const Exchange video =
        Fetch(ResolveMvAddresses(Base() + "/mv/?id=5003", services_).at(0).address);
    EXPECT_EQ(video.status, "200 OK");
    EXPECT_GE(video.bytes.size(), 5'000'000u);
    // An MP4 file begins with a 4-byte box size followed by the box type, so bytes 4 to 7 hold
    // "ftyp".
    EXPECT_EQ(video.bytes.substr(4, 4), "ftyp");
    EXPECT_TRUE(HasHeader(video, "Content-Type: video/mp4"));
}

TEST_F(StandInService, ServesTheMediaWithLengthLocationAndRanges) {
    const Exchange whole = Fetch(Base() + kSong);
    EXPECT_TRUE(HasHeader(whole, "Content-Length: " + std::to_string(song_.size())));
    EXPECT_TRUE(HasHeader(whole, "Accept-Ranges: bytes"));
    // Content-Location carries the path only, without the base.
    EXPECT_TRUE(HasHeader(whole, "Content-Location: " + std::string(kSong)));

    // The inclusive range 1048576-2097151 covers the second MiB, exactly 1,048,576 bytes, hence
    // substr(1048576, 1048576).
    const Exchange second = FetchRange(Base() + kSong, "1048576-2097151");
    EXPECT_EQ(second.status, "206 Partial Content");
    EXPECT_TRUE(
        HasHeader(second, "Content-Range: bytes 1048576-2097151/" + std::to_string(song_.size())));
    EXPECT_EQ(second.bytes, song_.substr(1048576, 1048576));

    // The end 4194303 lies beyond a song of under 4 MiB, so the reply stops at the real end and is
    // compared with everything from 3145728 onward.
    const Exchange last = FetchRange(Base() + kSong, "3145728-4194303");
    EXPECT_EQ(last.bytes, song_.substr(3145728));
    // A start past the last byte cannot be served at all.
    EXPECT_EQ(FetchRange(Base() + kSong, "9999999-").status, "416 Range Not Satisfiable");

    WebRequestOptions head;
    head.method = 2;
    // With the options named head, the reply still reports the full Content-Length but carries no
    // body.
    const Exchange probe = Fetch(Base() + kSong, head);
    EXPECT_TRUE(HasHeader(probe, "Content-Length: " + std::to_string(song_.size())));
    EXPECT_EQ(probe.bytes, "");
}

// One fault-switch request: query goes after the song path, range becomes a Range header, status
// is either the HTTP status line or a RequestFailure's text, and a set from means the body is
// checked against song_.
struct SwitchCase {
    const char* query;
    const char* range;  // "" for none
    int timeoutSeconds;
    std::string status;
    std::optional<std::size_t> from;  // the body is song_ from here
    // Absent means to the end of song_, through value_or(npos).
    std::optional<std::size_t> length;
};

TEST_F(StandInService, MediaFaultSwitchesDoWhatTheySay) {
    // Transport failures come back in Exchange::status as FailureText, so the status column mixes
    // HTTP lines with these texts.
    const std::string cut = FailureText(RequestFailure::kRead);
    const std::string noReply = FailureText(RequestFailure::kNoReply);
    // For example, drop=1000 with range "100-" delivers song bytes 100 to 1099 and then ends in a
    // read failure, while norange=1 ignores the range and sends the whole song with 200 OK.
    const SwitchCase cases[] = {
        {"drop=1000", "", 0, cut, 0, 1000},
        {"drop=1000", "100-", 0, cut, 100, 1000},
        {"overlength=10", "0-99", 0, cut, 0, 100},
        {"norange=1", "0-99", 0, "200 OK", 0, std::nullopt},
        {"nolength=1", "", 0, "200 OK", 0, std::nullopt},
        {"status=404", "", 0, "404 Not Found", std::nullopt, std::nullopt},
        {"status=500", "", 0, "500 Internal Server Error", std::nullopt, std::nullopt},
        {"redirect=3", "0-9", 0, "206 Partial Content", 0, 10},
        {"redirect=loop", "", 0, noReply, std::nullopt, std::nullopt},
        {"stall=3000", "", 1, noReply, std::nullopt, std::nullopt},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " " + c.range);
        WebRequestOptions options;
        // Zero is used for every case except the stall, where one second is shorter than the
        // three-second stall and so ends as no reply.
        options.timeoutSeconds = c.timeoutSeconds;
        // Cases with an empty range send no Range header.
        if (*c.range) options.extraHeaders = std::string("Range: bytes=") + c.range;
        const Exchange exchange = Fetch(Base() + kSong + "?" + c.query, options);
        EXPECT_EQ(exchange.status, c.status);
        // Failure and error statuses carry no body check.
        if (c.from) {
            EXPECT_EQ(exchange.bytes, song_.substr(*c.from, c.length.value_or(std::string::npos)));
        }
    }
    const Exchange chunked = Fetch(Base() + kSong + "?nolength=1");
    // Without a length the reply is sent chunked.
    EXPECT_TRUE(HasHeader(chunked, "Transfer-Encoding: chunked"));
    EXPECT_EQ(chunked.headers.find("Content-Length"), std::string::npos);
}

TEST_F(StandInService, SwitchesWorkOnEveryReply) {
    const Exchange cookies = Fetch(Base() + "/probe?setcookie=sid%3D1&setcookie=x%3D2");
    // Each setcookie value is a URL-encoded name=value pair; the client gathers them in order,
    // joined by "; ".
    EXPECT_EQ(cookies.cookies, "sid=1; x=2");
    WebRequestOptions noRedirects;
    noRedirects.noRedirects = true;
    // With redirects off, redirect=2 stops at its first 302, whose Location asks for redirect=1;
    // in the switch cases, redirect=3 is followed through to a 206.
    const Exchange moved = Fetch(Base() + "/probe?redirect=2", noRedirects);
    EXPECT_EQ(moved.status, "302 Found");
    EXPECT_TRUE(HasHeader(moved, "Location: /probe?redirect=1"));
}

TEST_F(StandInService, ServerWideMediaSwitchesApplyUntilCleared) {
    EXPECT_EQ(Fetch(Base() + "/control/media-faults?drop=10").status, "200 OK");
    const Exchange dropped = Fetch(Base() + kSong);
    // Cleared before the expectation is checked, so a failing comparison cannot leave the
    // server-wide fault in place for later tests.
    EXPECT_EQ(Fetch(Base() + "/control/media-faults").status, "200 OK");
    EXPECT_EQ(dropped.bytes, song_.substr(0, 10));
    EXPECT_EQ(Fetch(Base() + kSong).bytes, song_);
}

// One direct resolve request: service is "song" or "mv", and status is the bare code the resolve
// log should record.
struct ResolveCase {
    const char* service;
    const char* id;
    const char* status;
};

std::string ResolveAddress(const ResolveCase& c) {
    // Any service other than "song" builds the video resolve path.
    return std::string(c.service) == "song"
               ? "/tool/song/ajax/api.php?callback=cb&kwId=" + std::string(c.id)
               : "/tool/jiexi/ajax/ajax.php?callback=cb&videoId=" + std::string(c.id);
}

// The pieces of text between separators.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    // Each piece runs up to the next separator, so "a\tb" gives {"a", "b"}, "" gives {""}, and a
    // trailing separator gives an empty last piece.
    for (std::size_t from = 0, end = 0; end != std::string::npos; from = end + 1) {
        end = text.find(separator, from);
        pieces.push_back(text.substr(from, end - from));
    }
    return pieces;
}

TEST_F(StandInService, ResolveLimitRefusesBeyondTheBurstAndTheLogShowsEveryResolve) {
    (void)Fetch(Base() + "/control/resolve-log");  // forgets the other tests' resolves
    // A burst of 3 with a refill of 999,999 ms means no token returns during the test, so the
    // fourth resolve is refused.
    ASSERT_EQ(Fetch(Base() + "/control/resolve-limit?burst=3&refill_ms=999999").status, "200 OK");
    const ResolveCase cases[] = {
        {"song", "228901", "200"},
        {"mv", "5002", "200"},
        {"song", "228905", "200"},
        {"mv", "5001", "429"},
    };
    std::vector<std::string> statuses;
    for (const ResolveCase& c : cases) statuses.push_back(Fetch(Base() + ResolveAddress(c)).status);
    (void)Fetch(Base() + "/control/resolve-limit");
    const std::string log = Fetch(Base() + "/control/resolve-log").bytes;
    EXPECT_EQ(Fetch(Base() + ResolveAddress(cases[3])).status, "200 OK");  // lifted

    EXPECT_EQ(statuses,
              (std::vector<std::string>{"200 OK", "200 OK", "200 OK", "429 Too Many Requests"}));
    ASSERT_TRUE(log.ends_with('\n')) << log;
    // The final newline is removed first, because Split would otherwise return an empty last line.
    const auto lines = Split(log.substr(0, log.size() - 1), '\n');
    // The refused resolve is logged too, one line per request.
    ASSERT_EQ(lines.size(), std::size(cases)) << log;
    long long previous = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const auto fields = Split(lines[i], '\t');
        ASSERT_EQ(fields.size(), 4u);
        // Digits only are required, since stoll alone would accept leading spaces, a sign, or
        // trailing text.
        ASSERT_TRUE(!fields[0].empty() &&
                    fields[0].find_first_not_of("0123456789") == fields[0].npos);
        const long long millis = std::stoll(fields[0]);  // the steady clock's, never going back
        EXPECT_GE(millis, previous);
        previous = millis;
        EXPECT_EQ(fields[1], cases[i].service);
        EXPECT_EQ(fields[2], cases[i].id);
        EXPECT_EQ(fields[3], cases[i].status);
    }
}

Text UpdateVersion(const std::string& address) {
    // Text between the GBK label and the next "&" in the update document.
    return TextBetween(Fetch(address).bytes, Utf8ToGbk("【最新版本号】"), "&");
}

TEST_F(StandInService, UpdateDocumentNamesTheVersionItIsGiven) {
    const std::string document = Base() + "/software/music/music.php";
    EXPECT_EQ(UpdateVersion(document), "1.0.0");
    EXPECT_EQ(TextBetween(Fetch(document).bytes, Utf8ToGbk("【下载地址】"), "#"),
              Base() + "/software/music/download.html");
    // A version query overrides the answer for that request only.
    EXPECT_EQ(UpdateVersion(document + "?version=1.0.1"), "1.0.1");
    (void)Fetch(Base() + "/control/update-version?value=2.0");
    EXPECT_EQ(UpdateVersion(document), "2.0");
    (void)Fetch(Base() + "/control/update-version?value=1.0.0");
}

TEST(StandInProgram, TakesTheUpdateVersionFromItsCommandLine) {
    StandInProcess standIn({"--update-version", "1.0.1"});
    ASSERT_FALSE(standIn.Base().empty());
    EXPECT_EQ(UpdateVersion(standIn.Base() + "/software/music/music.php"), "1.0.1");
}

TEST(StandInProgram, RefusesToListenBeyondLoopback) {
    StandInProcess standIn({"--host", "0.0.0.0"});
    // Asked to listen on all interfaces, the process does not come up, which StandInProcess shows
    // as an empty base.
    EXPECT_TRUE(standIn.Base().empty());
}

}  // namespace
}  // namespace tunelark
