// Damaged, cut and hostile files: the check says what is wrong, and ends quickly whatever the
// file claims.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

#include "media/MediaCheck.h"
#include "tests/media/MediaTools.h"

namespace tunelark {
namespace {

using Edit = std::function<std::string(std::string)>;

// Keeps the first percent of the bytes, rounding down; e.g. 1,000,000 bytes cut at 10 leave
// 100,000.
Edit CutAt(int percent) {
    return [percent](std::string bytes) {
        bytes.resize(bytes.size() * static_cast<size_t>(percent) / 100);
        return bytes;
    };
}

// 64 KiB of random bytes over the middle of the file.
std::string GarbageInTheMiddle(std::string bytes) {
    // The fixed seed gives the same garbage on every run. The 65536 bytes written from the middle
    // assume the file is at least about 128 KiB.
    std::mt19937 random(11);
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 65536; ++i)
        bytes[i] = static_cast<char>(random());
    return bytes;
}

void PutBigEndian(std::string& bytes, size_t at, uint64_t value, int count) {
    // Writes the low count bytes of value, most significant first, into bytes[at] through bytes[at
    // + count - 1].
    for (int i = count - 1; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<char>(value);
}

uint64_t BigEndian(const std::string& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The MP3's Info (Xing) frame claims ten hours of frames.
std::string TenHoursOfMp3Frames(std::string bytes) {
    size_t at = bytes.find("Info");
    if (at == std::string::npos) at = bytes.find("Xing");
    // Bit 0 of the flags word after the tag marks the frame count as present; without it a marker
    // string is returned, which cannot decode and so cannot match the expected words.
    if (at == std::string::npos || !(BigEndian(bytes, at + 4, 4) & 1)) return "no frame count";
    // Ten hours at 44100 Hz and 1152 samples per MPEG-1 Layer III frame: 36000 × 44100 / 1152 =
    // 1,378,125 frames.
    PutBigEndian(bytes, at + 8, 10ULL * 3600 * 44100 / 1152, 4);
    return bytes;
}

// The MP4's movie header claims ten hours.
std::string TenHoursOfMp4(std::string bytes) {
    const size_t at = bytes.find("mvhd");
    // Version 0 has 32-bit fields: the timescale is at +16 from the type and the duration at +20,
    // set to 36000 times the timescale.
    if (at == std::string::npos || bytes[at + 4] != 0) return "no version 0 mvhd";
    PutBigEndian(bytes, at + 20, 10ULL * 3600 * BigEndian(bytes, at + 16, 4), 4);
    return bytes;
}

// The FLAC's STREAMINFO claims ten hours of samples (its low 36 bits of bytes 10-17).
std::string TenHoursOfFlac(std::string bytes) {
    // Skips "fLaC" and the 4-byte block header, plus 10 bytes into STREAMINFO; the 8 bytes read
    // there hold the rate, channels and bits above a 36-bit sample count.
    constexpr size_t kPacked = 4 + 4 + 10;
    const uint64_t packed = BigEndian(bytes, kPacked, 8);
    const uint64_t total = 10ULL * 3600 * 44100;
    // Keeps the upper 28 bits and puts 1,587,600,000 samples, which fits in 36 bits, into the low
    // ones.
    PutBigEndian(bytes, kPacked, (packed & ~((1ULL << 36) - 1)) | total, 8);
    return bytes;
}

struct Damage {
    const char* name;
    const char* fixture;
    Edit edit;
    // The words expected ("*" stands for any text).
    const char* words;
};

// The words against a pattern in which "*" stands for any text.
bool WordsMatch(const std::string& message, const std::string& pattern) {
    // With flags 0, '*' matches any text, '/' included; '?' and '[' would also be special, and no
    // pattern uses them.
    return fnmatch(pattern.c_str(), message.c_str(), 0) == 0;
}

TEST(DamagedMediaTest, CutDamagedAndLyingFilesAreDamaged) {
    const std::string cut =
        "damaged: cut short: the MP4's index (its moov box) is missing or "
        "incomplete";
    // The long fixtures play for 1:00, and the MP4 stop times are matched with '*' where they
    // vary. Every case is checked in the Mv role, and none may report a loudness.
    const Damage damages[] = {
        {"mp3 cut at 10 %", "long.mp3", CutAt(10), "damaged: decoding stops at 0:06 of 1:00"},
        {"mp3 cut at 50 %", "long.mp3", CutAt(50), "damaged: decoding stops at 0:30 of 1:00"},
        {"mp3 cut at 99 %", "long.mp3", CutAt(99), "damaged: decoding stops at 0:59 of 1:00"},
        {"mp4 cut at 10 %", "long-indexed-first.mp4", CutAt(10), "damaged: decoding stops at 0:0*"},
        {"mp4 cut at 50 %", "long-indexed-first.mp4", CutAt(50), "damaged: decoding stops at 0:*"},
        {"mp4 cut at 99 %", "long-indexed-first.mp4", CutAt(99),
         "damaged: decoding stops at 0:59 of 1:00"},
        {"mp4 without its index, 10 %", "long-indexed-last.mp4", CutAt(10), cut.c_str()},
        {"mp4 without its index, 99 %", "long-indexed-last.mp4", CutAt(99), cut.c_str()},
        {"garbage in an mp3", "long.mp3", GarbageInTheMiddle,
         "damaged: * audio frames cannot be decoded, from 0:30"},
        {"mp3 claiming hours", "long.mp3", TenHoursOfMp3Frames,
         "damaged: decoding stops at 1:00 of 10:00:00"},
        {"mp4 claiming hours", "mv.mp4", TenHoursOfMp4,
         "damaged: decoding stops at 0:06 of 10:00:00"},
        {"flac claiming hours", "song.flac", TenHoursOfFlac,
         "damaged: decoding stops at 0:06 of 10:00:00"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Written under a "damaged-" name in the scratch folder, so the fixture itself is left
        // unchanged.
        const auto file = test::ScratchFolder() / (std::string("damaged-") + damage.fixture);
        test::WriteBytes(file, damage.edit(test::ReadBytes(test::Fixture(damage.fixture))));
        const MediaCheck check = CheckMedia(file, MediaRole::Mv);
        EXPECT_EQ(check.verdict, MediaVerdict::Damaged);
        EXPECT_TRUE(WordsMatch(check.message, damage.words)) << check.message;
        EXPECT_FALSE(check.loudness.has_value());
    }
}

TEST(DamagedMediaTest, AVideoWithoutSoundIsNotASong) {
    const MediaCheck check = CheckMedia(test::Fixture("video-only.mp4"), MediaRole::Song);
    EXPECT_EQ(check.verdict, MediaVerdict::NotMedia);
    EXPECT_TRUE(check.message.starts_with("the file has no sound (MP4 \xC2\xB7 "));
    EXPECT_TRUE(
        check.message.ends_with(" 320\xC3\x97"
                                "240 \xC2\xB7 0:06), not a song"))
        << check.message;
}

// A WAV header claiming an absurd sample rate (and channel count) over a little data.
std::string AbsurdWav(uint16_t channels) {
    std::string wav = "RIFF????WAVEfmt ";
    const auto little = [&wav](uint64_t value, int count) {
        for (int i = 0; i < count; ++i, value >>= 8) wav += static_cast<char>(value & 0xFF);
    };
    little(16, 4);
    little(1, 2);  // PCM
    little(channels, 2);
    little(2000000000, 4);     // samples per second
    little(4000000000, 4);     // bytes per second
    little(channels * 2U, 2);  // block align
    little(16, 2);
    wav += "data";
    little(1 << 20, 4);
    wav += std::string(1 << 20, '\x01');
    return wav;
}

// Uses ffmpeg to make 0.05 s of 8 kHz mono silence, then a Matroska file that maps that one audio
// stream 1000 times. It returns "" if either command fails, and the test asserts against that.
std::string ThousandStreams() {
    const auto tiny = test::ScratchFolder() / "tiny.wav";
    const auto many = test::ScratchFolder() / "many.mka";
    std::string maps;
    for (int i = 0; i < 1000; ++i) maps += " -map 0:a";
    int status = 0;
    test::RunCommand(
        "ffmpeg -nostdin -v error -y -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 "
        "-c:a pcm_s16le " +
            test::Quoted(tiny) +
            " && ffmpeg -nostdin -v error -y "
            "-i " +
            test::Quoted(tiny) + maps + " -c:a copy " + test::Quoted(many),
        status);
    return status == 0 ? test::ReadBytes(many) : "";
}

TEST(DamagedMediaTest, HostileFilesEndQuickly) {
    const std::string streams = ThousandStreams();
    ASSERT_FALSE(streams.empty());
    struct Hostile {
        const char* name;
        std::string bytes;
        const char* words;
    };
    const Hostile hostiles[] = {
        {"absurd.wav", AbsurdWav(65535),
         "damaged: its audio header claims 2000000000 Hz and 65535 channels"},
        {"absurd-rate.wav", AbsurdWav(2),
         "damaged: its audio header claims 2000000000 Hz and 2 channels"},
        {"streams.mka", streams,
         "damaged: it cannot be opened (more streams or larger sizes than a real file has)"},
        // Twenty minutes of digital silence in a few hundred KiB: more than its size may give.
        {"silence.flac", test::ReadBytes(test::Fixture("silence.flac")),
         "damaged: it decodes to far more than its size can hold"},
    };
    for (const Hostile& hostile : hostiles) {
        SCOPED_TRACE(hostile.name);
        const auto file = test::ScratchFolder() / hostile.name;
        test::WriteBytes(file, hostile.bytes);
        // The verdict says which bound ended it; how soon is the benchmark's business (under
        // the sanitizers the budget's minutes of audio take many seconds).
        const auto started = std::chrono::steady_clock::now();
        const MediaCheck check = CheckMedia(file, MediaRole::Song);
        std::printf(
            "%s: %.1f s\n", hostile.name,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        EXPECT_TRUE(WordsMatch(check.message, hostile.words)) << check.message;
        // Any verdict but Clean passes here; the words tell which bound fired.
        EXPECT_NE(check.verdict, MediaVerdict::Clean);
    }
}

}  // namespace
}  // namespace tunelark
