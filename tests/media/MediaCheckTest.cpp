// Clean songs and MVs of every container: the check calls them clean, and what it records of
// them agrees with ffprobe, ffmpeg's decoding and ffmpeg's own loudness meter.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "media/MediaCheck.h"
#include "tests/media/MediaTools.h"
#include "tests/media/Mp3Bytes.h"

namespace tunelark {
namespace {

// The check's codec names against ffprobe's.
std::string ProbeCodecName(const std::string& name) {
    static const std::map<std::string, std::string> kNames = {
        {"mp3", "MP3"},       {"aac", "AAC"},    {"flac", "FLAC"},
        {"vorbis", "Vorbis"}, {"h264", "H.264"}, {"mpeg4", "MPEG-4"}};
    const auto found = kNames.find(name);
    return found == kNames.end() ? "?" + name : found->second;
}

struct Clean {
    const char* fixture;
    MediaRole role;
    const char* container;
    const char* extension;
};

constexpr Clean kCleanFiles[] = {
    {"320k.mp3", MediaRole::Song, "MP3", ".MP3"},
    {"128k.mp3", MediaRole::Song, "MP3", ".MP3"},
    {"aac.m4a", MediaRole::Song, "M4A", ".M4A"},
    {"song.flac", MediaRole::Song, "FLAC", ".FLAC"},
    {"song.ogg", MediaRole::Song, "OGG", ".OGG"},
    {"mv.mp4", MediaRole::Mv, "MP4", ".MP4"},
    {"mv.mp4", MediaRole::Song, "MP4", ".MP4"},  // a song that came as a video still plays
    {"video-only.mp4", MediaRole::Mv, "MP4", ".MP4"},
};

void ExpectAgreesWithProbe(const MediaCheck& check, const std::filesystem::path& file) {
    const auto probe = test::Probe(file);
    const MediaFormat& format = check.format;
    for (int i = 0; probe.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
        const std::string stream = "streams.stream." + std::to_string(i) + ".";
        if (probe.at(stream + "codec_type") == "audio") {
            EXPECT_EQ(format.audioCodec, ProbeCodecName(probe.at(stream + "codec_name")));
            EXPECT_EQ(std::to_string(format.sampleRate), probe.at(stream + "sample_rate"));
            EXPECT_EQ(std::to_string(format.channels), probe.at(stream + "channels"));
        } else if (probe.at(stream + "codec_type") == "video") {
            EXPECT_EQ(format.videoCodec, ProbeCodecName(probe.at(stream + "codec_name")));
            EXPECT_EQ(std::to_string(format.width), probe.at(stream + "width"));
            EXPECT_EQ(std::to_string(format.height), probe.at(stream + "height"));
        }
    }
    EXPECT_NEAR(format.seconds, std::stod(probe.at("format.duration")), 0.1);
    // A song's bitrate is its audio stream's, when the stream has one; otherwise the file's.
    const bool streamRate = format.videoCodec.empty() && probe.count("streams.stream.0.bit_rate") &&
                            probe.at("streams.stream.0.bit_rate") != "N/A";
    const double expected =
        std::stod(probe.at(streamRate ? "streams.stream.0.bit_rate" : "format.bit_rate"));
    EXPECT_NEAR(static_cast<double>(format.bitRate), expected, expected * 0.02);
}

TEST(MediaCheckTest, CleanFilesAreCleanAndDescribedAsFfprobeSeesThem) {
    for (const Clean& clean : kCleanFiles) {
        SCOPED_TRACE(clean.fixture);
        const auto file = test::Fixture(clean.fixture);
        const MediaCheck check = CheckMedia(file, clean.role);
        ASSERT_EQ(check.verdict, MediaVerdict::Clean) << check.message;
        EXPECT_EQ(check.message, "");
        EXPECT_EQ(check.format.container, clean.container);
        EXPECT_EQ(check.extension, clean.extension);
        ExpectAgreesWithProbe(check, file);
        EXPECT_EQ(test::DecodeErrors(file), "");
        if (check.format.audioCodec.empty()) {
            EXPECT_FALSE(check.loudness.has_value());
        } else {
            ASSERT_TRUE(check.loudness.has_value());
            EXPECT_NEAR(check.loudness->integratedLufs, test::FfmpegLoudness(file), 0.5);
        }
    }
}

TEST(MediaCheckTest, SpectrumTellsATranscodeFromAFullBandFile) {
    const auto transcoded = test::ScratchFolder() / "transcoded-320k.mp3";
    int status = 0;
    test::RunCommand("ffmpeg -nostdin -v error -y -i " + test::Quoted(test::Fixture("128k.mp3")) +
                         " -c:a libmp3lame -b:a 320k " + test::Quoted(transcoded),
                     status);
    ASSERT_EQ(status, 0);
    const MediaCheck full = CheckMedia(test::Fixture("320k.mp3"), MediaRole::Song);
    const MediaCheck again = CheckMedia(transcoded, MediaRole::Song);
    ASSERT_EQ(again.verdict, MediaVerdict::Clean) << again.message;
    EXPECT_EQ(again.format.bitRate, 320000);
    EXPECT_FALSE(full.likelyTranscoded) << full.spectrumEndHz;
    EXPECT_TRUE(again.likelyTranscoded) << again.spectrumEndHz;
    EXPECT_GT(again.spectrumEndHz, 14000);
    EXPECT_LT(again.spectrumEndHz, 18000);
}

// What a plain download saved is looked for at a glance, not as far as FFmpeg would: a song
// behind a tag longer than the glance (its cover) is still found, under a name that says
// nothing, and noise is nothing.
TEST(MediaCheckTest, AGlanceFindsASongBehindALargeTagAndNothingInNoise) {
    const std::filesystem::path folder = test::ScratchFolder();
    constexpr uint32_t kTagSize = 400 * 1024;
    std::string tag("ID3\x04\x00\x00", 6);
    for (int shift = 21; shift >= 0; shift -= 7) {
        tag += static_cast<char>((kTagSize >> shift) & 0x7F);
    }
    tag.append(kTagSize, '\0');  // padding, as a tag keeps for later edits
    test::WriteBytes(folder / "tagged", tag + test::Mp3Frames(200 * 1024));
    const auto song = ProbeMedia(folder / "tagged");
    ASSERT_TRUE(song.has_value());
    EXPECT_EQ(song->container, "MP3");
    EXPECT_EQ(song->sampleRate, 44100);

    std::mt19937 random(7);
    std::string noise(4 << 20, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    test::WriteBytes(folder / "noise", noise);
    EXPECT_FALSE(ProbeMedia(folder / "noise").has_value());
}

}  // namespace
}  // namespace tunelark
