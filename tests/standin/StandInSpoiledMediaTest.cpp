// The stand-in's media for the checks of what arrives: wrong bodies, cut and damaged files, and
// the "Check Lab" entries whose media are not what they seem, looked at with ffmpeg's own tools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/MediaAddresses.h"
#include "tests/standin/StandInFetch.h"
#include "tests/standin/StandInProcess.h"
#include "text/CodePage.h"

namespace tunelark::test {
namespace {

constexpr const char* kSong = "/media/song/228901.mp3";
constexpr const char* kOtherSong = "/media/song/228902.mp3";
// The one video file whose container is checked; WrongBodiesAnswerForTheMediaWhateverTheRange uses
// it for the media-typed HTML body.
constexpr const char* kMv = "/media/mv/5003/432p.mp4";

// What a shell command wrote on its standard output.
std::string Output(const std::string& command) {
    // pclose is the deleter, so the pipe is closed on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string text;
    // If popen fails, the result is an empty string, the same as a command that printed nothing.
    if (!pipe) return text;
    char buffer[4096];
    // Reads until fread returns 0; only stdout is captured, so callers add 2>&1 where ffmpeg
    // reports on stderr.
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        text.append(buffer, got);
    return text;
}

// ffprobe's "key=value" lines for the entries asked of the file at an address.
std::string Probe(const std::string& address, const std::string& entries) {
    // The address is single-quoted, but entries is not, so it can carry further options such as
    // "-select_streams v"; nw=1 drops ffprobe's section wrappers, leaving bare key=value lines.
    return Output("ffprobe -v error -show_entries " + entries + " -of default=nw=1 '" + address +
                  "'");
}

// The number after the last `label` in text; NaN when there is none.
double NumberAfterLast(const std::string& text, const std::string& label) {
    const std::size_t at = text.rfind(label);
    // strtod skips the spaces after the label; the NaN makes EXPECT_NEAR and EXPECT_GT fail when
    // the label is missing.
    return at == std::string::npos ? std::nan("") : std::strtod(&text[at + label.size()], nullptr);
}

double IntegratedLoudness(const std::string& address) {
    // ebur128 prints running values before its summary, so taking the last "I:" reads the
    // integrated loudness in LUFS.
    return NumberAfterLast(
        Output("ffmpeg -nostdin -hide_banner -i '" + address + "' -af ebur128 -f null - 2>&1"),
        "I:");
}

// The mean level above 18.5 kHz (a steep high-pass), in dB.
double LevelAbove18k(const std::string& address) {
    std::string filters;
    // Five cascaded two-pole high-passes give ten poles, leaving almost nothing below 18.5 kHz for
    // volumedetect to measure.
    for (int i = 0; i < 5; ++i) filters += "highpass=f=18500:poles=2,";
    return NumberAfterLast(Output("ffmpeg -nostdin -hide_banner -i '" + address + "' -af " +
                                  filters + "volumedetect -f null - 2>&1"),
                           "mean_volume:");
}

std::string DecodeErrors(const std::string& address) {
    // At error level ffmpeg prints only decoding problems, so an empty result means the file
    // decoded cleanly.
    return Output("ffmpeg -nostdin -v error -i '" + address + "' -f null - 2>&1");
}

class StandInSpoiledMedia : public testing::Test {
protected:
    static void SetUpTestSuite() {
        standIn_ = std::make_unique<StandInProcess>();
        ASSERT_FALSE(standIn_->Base().empty()) << "tunelark-standin did not start";
        // The whole Exchange is kept, so its headers as well as its bytes can be compared.
        song_ = Fetch(Base() + kSong);
    }
    static void TearDownTestSuite() { standIn_.reset(); }
    // Clears every media switch after each test, so switches a test leaves set, even when it
    // fails, do not reach the next test.
    void TearDown() override { (void)Fetch(Base() + "/control/media-faults"); }

    static std::string Base() { return standIn_->Base(); }
    static ServiceConfig Services() { return {Base(), Base(), Base(), Base() + "/probe"}; }

    static std::unique_ptr<StandInProcess> standIn_;
    static Exchange song_;  // the whole song as served
};

std::unique_ptr<StandInProcess> StandInSpoiledMedia::standIn_;
Exchange StandInSpoiledMedia::song_;

TEST_F(StandInSpoiledMedia, WrongBodiesAnswerForTheMediaWhateverTheRange) {
    // least and most bound the body size; the Range header asks for 0-99, but the reply is
    // expected to be a full 200 body anyway.
    const struct {
        const char* path;
        const char* query;
        const char* type;
        const char* start;
        std::size_t least;
        std::size_t most;
    } cases[] = {
        {kSong, "body=html", "text/html; charset=utf-8", "<!DOCTYPE html>", 1536, 3072},
        {kSong, "body=html-as-media", "audio/mpeg", "<!DOCTYPE html>", 1536, 3072},
        {kMv, "body=html-as-media", "video/mp4", "<!DOCTYPE html>", 1536, 3072},
        {kSong, "body=json", "application/json", "{\"error\":\"expired\"", 19, 200},
        {kSong, "body=empty", "audio/mpeg", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + "?" + c.query);
        const Exchange reply = FetchRange(Base() + c.path + "?" + c.query, "0-99");
        EXPECT_EQ(reply.status, "200 OK");
        EXPECT_EQ(HeaderValue(reply, "Content-Type"), c.type);
        // The declared length must match the bytes actually received, with the empty body
        // declaring 0.
        EXPECT_EQ(HeaderValue(reply, "Content-Length"), std::to_string(reply.bytes.size()));
        EXPECT_TRUE(reply.bytes.starts_with(c.start));
        EXPECT_GE(reply.bytes.size(), c.least);
        EXPECT_LE(reply.bytes.size(), c.most);
    }
}

TEST_F(StandInSpoiledMedia, CutFilesPassForWholeOnes) {
    const std::string& whole = song_.bytes;
    ASSERT_GT(whole.size(), 3'000'000u);
    for (const std::size_t percent : {10u, 50u, 99u}) {
        SCOPED_TRACE(percent);
        const std::string address = Base() + kSong + "?cut=" + std::to_string(percent);
        // The cut size rounds down, e.g. 3,500,000 bytes at 10 percent gives 350,000.
        const std::size_t size = whole.size() * percent / 100;
        const Exchange cut = Fetch(address);
        EXPECT_EQ(cut.status, "200 OK");
        EXPECT_EQ(HeaderValue(cut, "Content-Length"), std::to_string(size));
        EXPECT_TRUE(cut.bytes == whole.substr(0, size));
        // A cut file gets its own ETag, so nothing can tie it to the whole song.
        EXPECT_NE(HeaderValue(cut, "ETag"), HeaderValue(song_, "ETag"));
        EXPECT_NE(HeaderValue(cut, "Last-Modified"), "");
        // Ranges count within the cut file, as within any whole one.
        const Exchange last = FetchRange(address, "-10");
        EXPECT_EQ(last.status, "206 Partial Content");
        EXPECT_EQ(HeaderValue(last, "Content-Range"), "bytes " + std::to_string(size - 10) + "-" +
                                                          std::to_string(size - 1) + "/" +
                                                          std::to_string(size));
        EXPECT_TRUE(last.bytes == whole.substr(size - 10, 10));
    }
}

TEST_F(StandInSpoiledMedia, DamagedSongKeepsItsLengthButNotItsAudio) {
    const std::string address = Base() + kSong + "?damage=10";
    const Exchange damaged = Fetch(address);
    const std::string& whole = song_.bytes;
    ASSERT_EQ(damaged.bytes.size(), whole.size());
    EXPECT_NE(HeaderValue(damaged, "ETag"), HeaderValue(song_, "ETag"));
    // Everything outside the middle fifth must be unchanged, while the tenth-long stretch lies
    // somewhere inside it.
    const std::size_t edge = whole.size() * 2 / 5;  // the stretch is the middle tenth
    EXPECT_TRUE(damaged.bytes.substr(0, edge) == whole.substr(0, edge));
    EXPECT_TRUE(damaged.bytes.substr(whole.size() - edge) == whole.substr(whole.size() - edge));
    std::size_t changed = 0;
    for (std::size_t at = edge; at < whole.size() - edge; ++at)
        changed += damaged.bytes[at] != whole[at];
    // More than one eleventh of all bytes differ, which is nearly the whole damaged tenth, e.g.
    // over 300,000 bytes for a 3.3 MB song.
    EXPECT_GT(changed, whole.size() / 11);
    EXPECT_NE(DecodeErrors(address), "");
    // The undamaged song decodes with no errors, so the damaged one's errors come from the damage.
    EXPECT_EQ(DecodeErrors(Base() + kSong), "");
}

TEST_F(StandInSpoiledMedia, SwitchesSetForOneFileReachThatFileOnly) {
    const std::string for1 = Base() + "/control/media-faults?for=" + Base() + kSong;
    // The per-file switch is set through an address that carries its own query, yet it reaches the
    // plain path below.
    EXPECT_EQ(Fetch(for1 + "%3Fissued%3D1&body=json").bytes, "ok\n");  // an address as handed out
    EXPECT_EQ(Fetch(Base() + "/control/media-faults?drop=10").bytes, "ok\n");
    EXPECT_EQ(HeaderValue(Fetch(Base() + kSong), "Content-Type"), "application/json");
    // The precedence is the request's own switch, then the per-file one, then the server-wide one:
    // kSong gets JSON over drop=10, the other song gets drop=10, and body=empty beats both.
    EXPECT_EQ(Fetch(Base() + kOtherSong).bytes.size(), 10u);     // the server-wide switch
    EXPECT_EQ(Fetch(Base() + kSong + "?body=empty").bytes, "");  // the request's own wins

    // Once the per-file switches are cleared, the server-wide drop reaches kSong again.
    EXPECT_EQ(Fetch(for1).bytes, "ok\n");  // no switches: that file's are cleared
    EXPECT_EQ(Fetch(Base() + kSong).bytes.size(), 10u);
    // The per-file cut=50 set here is removed by the clear-all that follows, as the final
    // full-song comparison shows.
    EXPECT_EQ(Fetch(for1 + "&cut=50").bytes, "ok\n");
    EXPECT_EQ(Fetch(Base() + "/control/media-faults").bytes, "ok\n");  // nothing: all cleared
    EXPECT_TRUE(Fetch(Base() + kSong).bytes == song_.bytes);
}

// The songs "Check Lab" finds, in order, and where each leads.
std::vector<std::string> CheckLabSongs(const ServiceConfig& services) {
    const auto found = FetchMusicSearch(Utf8ToGbk("Check Lab"), services);
    std::vector<std::string> addresses;
    // Rows are used only when the variant holds FoundRows and that holds a value; otherwise the
    // list stays empty and the ASSERT_EQ in CheckLabMediaAreWhatTheirTitlesSay fails.
    if (const auto* rows = std::get_if<FoundRows>(&found); rows && *rows) {
        for (const FoundRow& row : **rows)
            addresses.push_back(ResolveSongAddress(row.at(3), services));
    }
    return addresses;
}

TEST_F(StandInSpoiledMedia, CheckLabMediaAreWhatTheirTitlesSay) {
    const std::vector<std::string> songs = CheckLabSongs(Services());
    std::vector<std::string> expected;
    for (const char* id : {"228918", "228919", "228920", "228921", "228922"})
        expected.push_back(Base() + "/media/song/" + id + ".mp3");
    ASSERT_EQ(songs, expected);
    // The first entry is AAC in an MP4-family container despite its .mp3 address, and it lasts
    // about 30 s.
    const std::string aac = Probe(songs[0], "stream=codec_name:format=format_name,duration");
    EXPECT_NE(aac.find("codec_name=aac\n"), std::string::npos) << aac;
    EXPECT_NE(aac.find("format_name=mov,mp4,m4a"), std::string::npos) << aac;
    EXPECT_NEAR(NumberAfterLast(aac, "duration="), 30, 0.1);

    // Both 320 kbit/s; only the clean one reaches above 18.5 kHz.
    for (const std::string& song : {songs[1], songs[2]})
        EXPECT_EQ(Probe(song, "stream=codec_name,bit_rate"), "codec_name=mp3\nbit_rate=320000\n");
    // The two share a bitrate, so only the spectrum tells them apart: the clean one is over 20 dB
    // louder above 18.5 kHz.
    EXPECT_GT(LevelAbove18k(songs[2]) - LevelAbove18k(songs[1]), 20.0);

    // These two differ in integrated loudness by 10 ± 0.3 LU.
    EXPECT_NEAR(IntegratedLoudness(songs[3]) - IntegratedLoudness(songs[4]), 10.0, 0.3);

    const auto mvs = std::get<FoundRows>(FetchMvSearch(Utf8ToGbk("Check Lab"), Services())).value();
    ASSERT_EQ(mvs.size(), 1u);
    const auto qualities = ResolveMvAddresses(mvs[0].at(3), Services());
    ASSERT_EQ(qualities.size(), 1u);
    EXPECT_EQ(qualities[0].label, "1080p");
    // The single quality is labelled 1080p, but its video stream is 1280x720.
    EXPECT_EQ(Probe(qualities[0].address, "stream=width,height -select_streams v"),
              "width=1280\nheight=720\n");
}

}  // namespace
}  // namespace tunelark::test
