#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "GetIntoFolder.h"

namespace tunelark::test {
namespace {

namespace fs = std::filesystem;

// What a shell command printed (stdout and stderr), and whether it ran.
struct Shell {
    bool ran = false;
    std::string output;
};

Shell RunShell(const std::string& command, const fs::path& scratch) {
    const fs::path out = scratch / "shell-output.txt";
    const int status = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
    return {status == 0, ReadFile(out)};
}

// The number after the first `marker` in `text` ("I:   -20.6 LUFS" -> -20.6); none when it is
// missing or no number follows. (No std::regex: GCC 12 warns wrongly inside it at -O1.)
std::optional<double> NumberAfter(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const char* start = text.c_str() + at + marker.size();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    return value;
}

// `get` against the shared stand-in, into a folder of the test's own, with every saved song and
// MV checked as media before it takes its name.
class MediaCheckTest : public GetIntoFolder {
protected:
    // The names in the folder that end in `extension` (upper case, as saved).
    [[nodiscard]] std::vector<std::string> Named(const std::string& extension) const {
        std::vector<std::string> found;
        for (const std::string& name : folder_.Names()) {
            if (name.ends_with(extension)) found.push_back(name);
        }
        return found;
    }
    // The line `tunelark-cli list` gives the file, "" when it lists none.
    [[nodiscard]] static std::string ListLine(const fs::path& file) {
        const CliResult list = RunCli({"list"});
        const std::string tab = std::string("\t").append(file.string()).append("\t");
        const size_t at = list.output.find(tab);
        if (at == std::string::npos) return {};
        const size_t start = list.output.rfind('\n', at);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        return list.output.substr(from, list.output.find('\n', at) - from);
    }
};

// Whatever arrives instead of the song or MV fails the download with what it was, and nothing
// named .MP3 or .MP4 holds it; without the fault, the same command fetches the real file anew.
TEST_F(MediaCheckTest, WhatIsNotSoundMediaFailsAndIsFetchedAgain) {
    struct Case {
        std::string faults;
        std::vector<std::string> get;
        std::string words;
        std::string file;
    };
    const std::string song = "林间雪《凉凉》.MP3";
    const Case cases[] = {
        {"body=html", {"凉凉", "1"}, "web page (text/html, 2.1 KiB), not a song", song},
        {"body=html-as-media", {"凉凉", "1"}, "web page (2.1 KiB), not a song", song},
        {"body=json", {"凉凉", "1"}, "JSON", song},
        {"body=empty", {"凉凉", "1"}, "empty", song},
        {"cut=10", {"凉凉", "1"}, "damaged", song},
        {"cut=50", {"凉凉", "1"}, "damaged", song},
        {"cut=99", {"凉凉", "1"}, "damaged", song},
        {"damage=10", {"凉凉", "1"}, "damaged", song},
        {"body=html", {"--mv", "凉凉", "1", "--quality", "432p"}, "not an MV", "432p《凉凉》.MP4"},
        {"cut=50", {"--mv", "凉凉", "1", "--quality", "432p"}, "damaged", "432p《凉凉》.MP4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults + " " + c.get.front());
        {
            const MediaFaults faults(c.faults);
            ASSERT_TRUE(faults.Ok());
            const CliResult run = Get(c.get);
            EXPECT_EQ(run.status, 1) << run.messages;
            EXPECT_NE(run.messages.find(c.words), std::string::npos) << run.messages;
            EXPECT_FALSE(fs::exists(folder_.Path() / c.file)) << "a media name holds no media";
            // Nothing is kept to be continued: the next run fetches the file whole.
            EXPECT_TRUE(Named(".part").empty());
            EXPECT_NE(ListLine(folder_.Path() / c.file).find(c.words), std::string::npos);
        }
        const CliResult again = Get(c.get);
        ASSERT_EQ(again.status, 0) << again.messages;
        EXPECT_TRUE(fs::exists(folder_.Path() / c.file));
        fs::remove(folder_.Path() / c.file);
    }
}

// A song whose bytes are AAC in MP4 takes that container's name; one transcoded from a lower
// bitrate is flagged, a true one is not; an MV that promises more than its picture is noted.
TEST_F(MediaCheckTest, TheRealFormatNamesAndFlagsTheFile) {
    CliResult run = Get({"Check Lab", "1"});
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_NE(run.messages.find("named .M4A"), std::string::npos) << run.messages;
    EXPECT_TRUE(Named(".MP3").empty());
    const auto m4a = Named(".M4A");
    ASSERT_EQ(m4a.size(), 1u);
    const std::string line = ListLine(folder_.Path() / m4a.front());
    EXPECT_NE(line.find("M4A \xC2\xB7 AAC \xC2\xB7"), std::string::npos) << line;

    run = Get({"Check Lab", "2"});
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_NE(run.messages.find("可能由低码率转码"), std::string::npos) << run.messages;
    run = Get({"Check Lab", "3"});
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages.find("可能由低码率转码"), std::string::npos) << run.messages;
    EXPECT_NE(run.messages.find("format: MP3 \xC2\xB7 320 kbps \xC2\xB7 44.1 kHz \xC2\xB7 0:30"),
              std::string::npos)
        << run.messages;

    run = Get({"--mv", "Check Lab", "1", "--quality", "1080p"});
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_NE(run.messages.find("标称1080p，实际720p"), std::string::npos) << run.messages;
    const fs::path mv = folder_.Path() / "1080p《Check Lab》.MP4";
    EXPECT_NE(ListLine(mv).find("H.264 1280\xC3\x97"
                                "720"),
              std::string::npos)
        << ListLine(mv);
    EXPECT_NE(ListLine(mv).find("标称1080p，实际720p"), std::string::npos) << ListLine(mv);
}

// Tools nobody in the project wrote agree with what was measured and written: ffprobe with the
// format shown, ffmpeg's decoder finds nothing wrong in a file called clean, and the track gain
// in the tags (as mutagen reads them) is ffmpeg's loudness against -18 LUFS, 10 dB apart for
// two masters 10 dB apart.
TEST_F(MediaCheckTest, OutsideToolsAgreeWithTheCheck) {
    double gains[2] = {0, 0};
    for (int index : {4, 5}) {
        const CliResult run = Get({"Check Lab", std::to_string(index)});
        ASSERT_EQ(run.status, 0) << run.messages;
        const auto saved = Named(".MP3");
        ASSERT_EQ(saved.size(), 1u);
        const fs::path file = folder_.Path() / saved.front();

        const Shell decode =
            RunShell(std::string("ffmpeg -nostdin -v error -i '") + file.string() + "' -f null -",
                     folder_.Path());
        EXPECT_TRUE(decode.ran);
        EXPECT_EQ(decode.output, "") << "ffmpeg found faults in a file called clean";

        const Shell tags =
            RunShell(std::string("mutagen-inspect '") + file.string() + "'", folder_.Path());
        const std::optional<double> written = NumberAfter(tags.output, "REPLAYGAIN_TRACK_GAIN=");
        ASSERT_TRUE(written) << tags.output;

        const Shell meter = RunShell(std::string("ffmpeg -nostdin -hide_banner -i '") +
                                         file.string() + "' -af ebur128=peak=true -f null -",
                                     folder_.Path());
        const size_t summary = meter.output.rfind("Summary:");
        ASSERT_NE(summary, std::string::npos) << meter.output;
        const std::optional<double> measured = NumberAfter(meter.output.substr(summary), "I:");
        ASSERT_TRUE(measured) << meter.output;
        // ffmpeg prints the loudness to 0.1 LU: within that and its rounding.
        EXPECT_NEAR(*written, -18.0 - *measured, 0.15);

        const Shell probe = RunShell(
            "ffprobe -v error -select_streams a:0 -show_entries "
            "stream=codec_name,sample_rate,channels -of default=nw=1:nk=1 '" +
                file.string() + "'",
            folder_.Path());
        EXPECT_EQ(probe.output, "mp3\n44100\n2\n");
        EXPECT_NE(ListLine(file).find("MP3 \xC2\xB7 320 kbps \xC2\xB7 44.1 kHz"), std::string::npos)
            << ListLine(file);
        gains[index - 4] = *written;
        fs::rename(file, folder_.Path() / ("kept-" + std::to_string(index)).append(".mp3"));
    }
    EXPECT_NEAR(gains[1] - gains[0], 10.0, 0.2);
}

}  // namespace
}  // namespace tunelark::test
