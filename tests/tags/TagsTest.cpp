#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "tags/GainTags.h"
#include "tags/MediaTags.h"
#include "tests/tags/MediaChecks.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The tag lines mutagen-inspect prints that speak of a gain or a peak, sorted.
std::vector<std::string> GainLines(const std::string& inspected) {
    std::vector<std::string> found;
    std::istringstream lines(inspected);
    for (std::string line; std::getline(lines, line);) {
        const std::string lower = Lower(line);
        const bool tag = !line.starts_with("- ") && !line.starts_with("-- ");  // file, stream
        if (tag &&
            (lower.find("gain") != std::string::npos || lower.find("peak") != std::string::npos)) {
            found.push_back(line);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A ReplayGain value as TagLib reads it from a file named by its kind: through its property
// interface, or for MP4 (whose freeform atoms that leaves out) the iTunes atom.
std::string GainTag(const fs::path& file, const std::string& name) {
    const TagLib::FileRef ref(file.c_str());
    if (ref.isNull()) return {};
    if (const auto* mp4 = dynamic_cast<const TagLib::MP4::File*>(ref.file())) {
        const auto item = mp4->tag()->item("----:com.apple.iTunes:" + Lower(name));
        return item.toStringList().toString().to8Bit(true);
    }
    return ref.file()->properties()[name].toString().to8Bit(true);
}

// Media made by ffmpeg for each case, in a folder of the test's own.
class TagsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder_); }
    void TearDown() override { fs::remove_all(folder_); }

    // A second of tone encoded with the given output options, without tags.
    fs::path Make(const std::string& name, const std::string& options) {
        const fs::path file = folder_ / name;
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=1 "
            "-map_metadata -1 " +
            options + " '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }
    // What a command prints.
    std::string Output(const std::string& command) {
        const fs::path out = folder_ / "out.txt";
        const std::string full = command + " > '" + out.string() + "'";
        EXPECT_EQ(std::system(full.c_str()), 0) << full;
        return Read(out);
    }
    // The decoded audio's checksum: equal before and after when only tags changed.
    std::string DecodedSum(const fs::path& file) {
        return Output("ffmpeg -nostdin -loglevel error -i '" + file.string() +
                      "' -map 0:a -f md5 -");
    }
    // The checksum of every stream's packets as stored: the audio and video bytes themselves.
    std::string PacketSum(const fs::path& file) {
        return Output("ffmpeg -nostdin -loglevel error -i '" + file.string() +
                      "' -map 0 -c copy -f md5 -");
    }
    // The tags mutagen reads from a file, one "name=value" a line.
    std::string Inspect(const fs::path& file) {
        return Output("mutagen-inspect '" + file.string() + "'");
    }

    const fs::path folder_ =
        fs::temp_directory_path() / ("tags-test-" + std::to_string(::getpid()));
    const MediaTags ours{Utf8ToGbk("林间雪"), Utf8ToGbk("凉凉 &amp; Rain")};
};

TEST_F(TagsTest, EachKindGetsItsNativeTagsAndKeepsItsAudio) {
    struct Case {
        const char* name;  // the extension says nothing: the kind is judged from the bytes
        const char* options;
        const char* readAs;  // TagLib's FileRef goes by the extension
    };
    const Case cases[] = {
        {"song.MP3", "-c:a libmp3lame -id3v2_version 0 -f mp3", "song.mp3"},
        {"m4a.MP3", "-c:a aac -f ipod", "m4a.m4a"},
        {"flac.MP3", "-c:a flac -f flac", "flac.flac"},
        {"vorbis.MP3", "-c:a libvorbis -f ogg", "vorbis.ogg"},
        {"opus.MP3", "-c:a libopus -f ogg", "opus.opus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Make(c.name, c.options);
        const std::string before = DecodedSum(file);
        ASSERT_FALSE(before.empty());
        const TagResult result = WriteMissingTags(file, ours);
        EXPECT_EQ(result.outcome, TagOutcome::Tagged) << result.detail;
        const fs::path named = folder_ / c.readAs;
        fs::copy_file(file, named);
        EXPECT_EQ(test::TagsOf(named).artist, "林间雪");
        EXPECT_EQ(test::TagsOf(named).title, "凉凉 &amp; Rain");
        EXPECT_EQ(DecodedSum(file), before);
        EXPECT_EQ(GainLines(Inspect(file)), std::vector<std::string>{}) << "no gain given";
    }
}

TEST_F(TagsTest, AnMp3KeepsItsOwnTagAndGetsOnlyWhatIsMissing) {
    // An ID3v2.3 tag with an artist and an album of its own, and a row without a title.
    const fs::path file = Make("own.mp3",
                               "-c:a libmp3lame -id3v2_version 3 -metadata artist=Own -metadata "
                               "album=Album -f mp3");
    const std::string audio = test::AfterId3v2(Read(file));
    EXPECT_EQ(WriteMissingTags(file, {Utf8ToGbk("林间雪"), ""}).outcome, TagOutcome::AlreadyTagged);
    EXPECT_EQ(test::AfterId3v2(Read(file)), audio);

    const TagResult result = WriteMissingTags(file, ours);
    EXPECT_EQ(result.outcome, TagOutcome::Tagged) << result.detail;
    EXPECT_EQ(result.detail, "title \"凉凉 &amp; Rain\"");
    TagLib::MPEG::File mp3(file.c_str(), false);
    ASSERT_TRUE(mp3.hasID3v2Tag());
    EXPECT_EQ(mp3.ID3v2Tag()->header()->majorVersion(), 3u) << "the tag keeps its version";
    EXPECT_EQ(mp3.ID3v2Tag()->artist().to8Bit(true), "Own");
    EXPECT_EQ(mp3.ID3v2Tag()->album().to8Bit(true), "Album");
    EXPECT_EQ(mp3.ID3v2Tag()->title().to8Bit(true), "凉凉 &amp; Rain");
    EXPECT_TRUE(test::AfterId3v2(Read(file)) == audio) << "the audio changed";

    // An empty cell writes no frame; a new tag is ID3v2.4 with UTF-8 texts.
    const fs::path bare = Make("bare.mp3", "-c:a libmp3lame -id3v2_version 0 -f mp3");
    EXPECT_EQ(WriteMissingTags(bare, {Utf8ToGbk("林间雪"), ""}).outcome, TagOutcome::Tagged);
    TagLib::MPEG::File tagged(bare.c_str(), false);
    ASSERT_TRUE(tagged.hasID3v2Tag());
    EXPECT_EQ(tagged.ID3v2Tag()->header()->majorVersion(), 4u);
    EXPECT_TRUE(tagged.ID3v2Tag()->frameListMap()["TIT2"].isEmpty());
    ASSERT_FALSE(tagged.ID3v2Tag()->frameListMap()["TPE1"].isEmpty());
    EXPECT_EQ(tagged.ID3v2Tag()->frameListMap()["TPE1"].front()->render()[10], 3) << "UTF-8";
}

TEST_F(TagsTest, WhatIsNotMediaBeyondDoubtStaysByteForByte) {
    std::mt19937 random(7);
    std::string noise(200'000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string cases[] = {
        noise,
        "\xFF\xFB\x90\x64" + noise,                 // one MPEG frame header, then no frame after it
        "ID3\x04\x00\x00\x7F\x7F\x7F\xFF" + noise,  // a tag size that is not synchsafe
        "\0\0\0\x20"
        "ftyp" +
            noise,  // an MP4 start without boxes after it
        "OggS" + noise,
        "",
    };
    for (const std::string& bytes : cases) {
        const fs::path file = folder_ / "song.mp3";
        Write(file, bytes);
        const TagResult result = WriteMissingTags(file, ours);
        EXPECT_EQ(result.outcome, TagOutcome::Untouched) << result.detail;
        EXPECT_TRUE(Read(file) == bytes);
    }
    const fs::path song = Make("song2.mp3", "-c:a libmp3lame -id3v2_version 0 -f mp3");
    const std::string before = Read(song);
    EXPECT_EQ(WriteMissingTags(song, {}).outcome, TagOutcome::Untouched);
    EXPECT_TRUE(Read(song) == before);
}

// An older gain as another tagger left it, under names of either case.
void PlantMp4Gain(const fs::path& file) {
    TagLib::MP4::File mp4(file.c_str());
    ASSERT_TRUE(mp4.isValid());
    mp4.tag()->setItem("----:com.apple.iTunes:REPLAYGAIN_TRACK_GAIN",
                       TagLib::StringList("+3.00 dB"));
    mp4.tag()->setItem("----:com.apple.iTunes:replaygain_track_peak", TagLib::StringList("0.5"));
    ASSERT_TRUE(mp4.save());
}

TEST_F(TagsTest, TrackGainReplacesAnOlderOneInTheFormEachKindsPlayersRead) {
    const std::string older =
        "-metadata album=Album -metadata 'replaygain_track_gain=+3.00 dB' "
        "-metadata REPLAYGAIN_TRACK_PEAK=0.5 ";
    struct Case {
        const char* name;
        std::string options;
        void (*plant)(const fs::path&);  // for kinds ffmpeg gives no freeform tags
        std::vector<std::string> lines;  // as mutagen-inspect prints them
    };
    const std::vector<std::string> vorbisComments = {"REPLAYGAIN_TRACK_GAIN=-6.52 dB",
                                                     "REPLAYGAIN_TRACK_PEAK=0.988553"};
    const Case cases[] = {
        {"song.mp3",
         older + "-c:a libmp3lame -id3v2_version 3 -f mp3",
         nullptr,
         {"TXXX=REPLAYGAIN_TRACK_GAIN=-6.52 dB", "TXXX=REPLAYGAIN_TRACK_PEAK=0.988553"}},
        {"song.m4a",
         older + "-c:a aac -f ipod",
         PlantMp4Gain,
         {"----:com.apple.iTunes:replaygain_track_gain=MP4FreeForm(b'-6.52 dB', "
          "<AtomDataType.UTF8: 1>)",
          "----:com.apple.iTunes:replaygain_track_peak=MP4FreeForm(b'0.988553', "
          "<AtomDataType.UTF8: 1>)"}},
        {"song.flac", older + "-c:a flac -f flac", nullptr, vorbisComments},
        {"song.ogg", older + "-c:a libvorbis -f ogg", nullptr, vorbisComments},
        {"song.opus",
         older + "-metadata R128_TRACK_GAIN=768 -c:a libopus -f ogg",
         nullptr,
         {"REPLAYGAIN_TRACK_GAIN=-6.52 dB", "REPLAYGAIN_TRACK_PEAK=0.988553",
          "R128_TRACK_GAIN=-2950"}},  // (-6.5249 - 5) * 256: Opus players' -23 LUFS reference
    };
    const TrackGain gain{-6.5249, 0.9885534};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Make(c.name, c.options);
        if (c.plant) c.plant(file);
        ASSERT_FALSE(GainLines(Inspect(file)).empty()) << "the file starts with an older gain";
        const std::string packets = PacketSum(file);

        const TagResult result = WriteMissingTags(file, ours, gain);
        EXPECT_EQ(result.outcome, TagOutcome::Tagged) << result.detail;
        EXPECT_TRUE(result.detail.ends_with(", track gain -6.52 dB, peak 0.988553"))
            << result.detail;
        EXPECT_EQ(PacketSum(file), packets) << "the audio bytes changed";

        // mutagen sees our values and nothing of the older ones.
        std::vector<std::string> expected = c.lines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(GainLines(Inspect(file)), expected);

        const fs::path named = folder_ / ("named-" + std::string(c.name));
        fs::copy_file(file, named);
        EXPECT_EQ(GainTag(named, "REPLAYGAIN_TRACK_GAIN"), "-6.52 dB");
        EXPECT_EQ(GainTag(named, "REPLAYGAIN_TRACK_PEAK"), "0.988553");
        const TagLib::FileRef ref(named.c_str());
        ASSERT_FALSE(ref.isNull());
        EXPECT_EQ(ref.tag()->album().to8Bit(true), "Album") << "other tags stay";
        EXPECT_EQ(ref.tag()->artist().to8Bit(true), "林间雪");

        // The same gain again finds nothing to write.
        const std::string tagged = Read(file);
        EXPECT_EQ(WriteMissingTags(file, ours, gain).outcome, TagOutcome::AlreadyTagged);
        EXPECT_TRUE(Read(file) == tagged);
    }
}

TEST_F(TagsTest, AGainIsWrittenAloneAndOnlyWhenItIsANumber) {
    const fs::path file =
        Make("own.mp3", "-c:a libmp3lame -metadata artist=Own -metadata title=Title -f mp3");
    const std::string bytes = Read(file);
    const double inf = std::numeric_limits<double>::infinity();
    // What a meter gives for silence or a broken measure.
    const TrackGain unusable[] = {
        {inf, 0.0},    {-inf, 1.0},  {std::nan(""), 0.5}, {-6.52, std::nan("")},
        {-6.52, -1.0}, {1e300, 1.0},
    };
    for (const TrackGain& gain : unusable) {
        SCOPED_TRACE(gain.gainDb);
        EXPECT_EQ(WriteMissingTags(file, {}, gain).outcome, TagOutcome::Untouched);
        EXPECT_EQ(WriteMissingTags(file, ours, gain).outcome, TagOutcome::AlreadyTagged);
        EXPECT_TRUE(Read(file) == bytes);
    }

    // A gain needs no artist or title, and leaves the file's own texts alone.
    const TagResult result = WriteMissingTags(file, {}, TrackGain{3.5, 1.2});
    EXPECT_EQ(result.outcome, TagOutcome::Tagged) << result.detail;
    EXPECT_EQ(result.detail, "track gain 3.50 dB, peak 1.200000");  // no "+" on a positive gain
    const std::string inspected = Inspect(file);
    EXPECT_NE(inspected.find("TPE1=Own"), std::string::npos) << inspected;
    EXPECT_NE(inspected.find("TXXX=REPLAYGAIN_TRACK_GAIN=3.50 dB"), std::string::npos) << inspected;
    EXPECT_TRUE(test::AfterId3v2(Read(file)) == test::AfterId3v2(bytes)) << "the audio changed";
}

TEST(GainTexts, AreWrittenAsScannersWriteThem) {
    struct Case {
        TrackGain gain;
        const char* db;
        const char* peak;
        const char* r128;
    };
    const Case cases[] = {
        {{-6.52, 0.988553}, "-6.52 dB", "0.988553", "-2949"},
        {{-0.004, 0.0}, "0.00 dB", "0.000000", "-1281"},  // never "-0.00"
        {{52.0, 0.0000004}, "52.00 dB", "0.000000", "12032"},
        {{-21.005, 1.0000006}, "-21.00 dB", "1.000001", "-6657"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        const auto texts = GainTextsOf(c.gain);
        ASSERT_TRUE(texts.has_value());
        EXPECT_EQ(texts->gain.to8Bit(), c.db);
        EXPECT_EQ(texts->peak.to8Bit(), c.peak);
        EXPECT_EQ(texts->r128.to8Bit(), c.r128);
    }
}

}  // namespace
}  // namespace tunelark
