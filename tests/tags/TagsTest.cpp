#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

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
    // The decoded audio's checksum: equal before and after when only tags changed.
    std::string DecodedSum(const fs::path& file) {
        const fs::path sum = folder_ / "sum.txt";
        const std::string command = "ffmpeg -nostdin -loglevel error -i '" + file.string() +
                                    "' -map 0:a -f md5 - > '" + sum.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Read(sum);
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

}  // namespace
}  // namespace tunelark
