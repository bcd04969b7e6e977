/*
 * Writes altered copies of a media file: its first part alone, the whole file with a middle
 * stretch overwritten by pseudo-random bytes, or an MP3 whose frame headers differ in bits no
 * decoder reads. Each function reads the source whole into memory, changes the bytes and writes
 * them to the target. It returns false when the source cannot be read or its number is out of
 * range, and otherwise whether the write succeeded.
 */
#include "standin/MediaDamage.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace tunelark::standin {
namespace {

// A fixed seed makes every damaged copy of the same file at the same percent identical byte for
// byte.
constexpr std::mt19937::result_type kDamageSeed = 20240611;

std::optional<std::string> ReadAll(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) return std::nullopt;
    return bytes;
}

bool WriteAll(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    // The check comes after close, so a failure while flushing the last bytes also counts.
    return !stream.fail();
}

std::size_t PercentOf(std::size_t size, int percent) {
    // Splitting the size at 100 keeps size * percent from overflowing while giving the same
    // result: 250 bytes at 40 % give 2 * 40 + 50 * 40 / 100 = 80 + 20 = 100.
    return size / 100 * static_cast<std::size_t>(percent) +
           size % 100 * static_cast<std::size_t>(percent) / 100;
}

// The length of the MPEG audio layer III frame whose header is at `at`; 0 when none is there.
std::size_t Mp3FrameLength(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    if (byte(0) != 0xFF || (byte(1) & 0xE0) != 0xE0) return 0;
    const unsigned version = (byte(1) >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const unsigned layer = (byte(1) >> 1) & 3;    // 1: layer III
    const unsigned rateIndex = byte(2) >> 4;
    const unsigned sampleIndex = (byte(2) >> 2) & 3;
    if (version == 1 || layer != 1 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3) {
        return 0;
    }
    static constexpr unsigned kMpeg1Kbps[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                              112, 128, 160, 192, 224, 256, 320};
    static constexpr unsigned kMpeg2Kbps[] = {0,  8,  16, 24,  32,  40,  48, 56,
                                              64, 80, 96, 112, 128, 144, 160};
    static constexpr unsigned kMpeg1Rates[] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const unsigned rate = kMpeg1Rates[sampleIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const unsigned bitsPerSecond = (mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[rateIndex] * 1000;
    const unsigned padding = (byte(2) >> 1) & 1;
    // At 128 kbit/s and 44100 Hz in MPEG-1, this is 144 * 128000 / 44100 = 417, plus one byte when
    // the frame is padded.
    return (mpeg1 ? 144 : 72) * bitsPerSecond / rate + padding;
}

// Where the audio starts: past an ID3v2 tag, if there is one.
std::size_t PastId3v2(std::string_view bytes) {
    constexpr std::size_t kHeader = 10;
    if (bytes.size() < kHeader || bytes.substr(0, 3) != "ID3") return 0;
    std::size_t size = 0;
    // The size is four bytes of seven bits each: 00 00 02 01 gives 2 * 128 + 1 = 257, so the audio
    // starts at 10 + 257 = 267, or 10 more with a footer, but never past the end of the file.
    for (std::size_t i = 6; i < kHeader; ++i) size = size << 7 | (bytes[i] & 0x7F);
    const bool footer = (bytes[5] & 0x10) != 0;
    return std::min(bytes.size(), kHeader + size + (footer ? kHeader : 0));
}

}  // namespace

bool WriteCutCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                  int percent) {
    const std::optional<std::string> bytes = ReadAll(source);
    if (!bytes || bytes->empty() || percent < 1 || percent > 99) return false;
    // At least one byte is kept: cutting a 50-byte file to 1 % gives 0, and 1 byte is kept
    // instead.
    const std::size_t kept = std::max<std::size_t>(1, PercentOf(bytes->size(), percent));
    return WriteAll(target, std::string_view(*bytes).substr(0, kept));
}

bool WriteDamagedCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                      int percent) {
    std::optional<std::string> bytes = ReadAll(source);
    if (!bytes || percent < 1 || percent > 90) return false;
    const std::size_t stretch = PercentOf(bytes->size(), percent);
    // The stretch is centred: 1000 bytes at 10 % overwrite bytes 450 to 549.
    const std::size_t first = (bytes->size() - stretch) / 2;
    std::mt19937 random(kDamageSeed);
    for (std::size_t at = first; at < first + stretch; ++at)
        (*bytes)[at] = static_cast<char>(random() & 0xFF);
    return WriteAll(target, *bytes);
}

bool WriteVersionedCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                        int version) {
    std::optional<std::string> bytes = ReadAll(source);
    if (!bytes || version < 1) return false;
    // Bits no decoder reads: private (byte 2), copyright and original (byte 3).
    const unsigned mask = static_cast<unsigned>((version - 1) % 7 + 1);
    bool first = true;
    for (std::size_t at = PastId3v2(*bytes); at + 4 <= bytes->size();) {
        const std::size_t length = Mp3FrameLength(*bytes, at);
        if (length < 4) {
            ++at;  // not a frame: look for the next one
            continue;
        }
        if (std::exchange(first, false)) {
            at += length;  // an encoder's info frame, whose own checksum covers its header
            continue;
        }
        char& privateByte = (*bytes)[at + 2];
        char& flagsByte = (*bytes)[at + 3];
        privateByte = static_cast<char>((privateByte & ~0x01) | (mask & 1));
        flagsByte = static_cast<char>((flagsByte & ~0x0C) | ((mask & 2) << 2) | ((mask & 4)));
        at += length;
    }
    return WriteAll(target, *bytes);
}

}  // namespace tunelark::standin
