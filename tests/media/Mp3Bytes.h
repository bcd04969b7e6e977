#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

// MP3 bytes for tests that serve a song and care about its bytes and size, not its sound, and
// the audio of a saved MP3 whatever tags were written into it.
namespace tunelark::test {

// Real MP3 bytes: frames of silence (MPEG-1 layer III, 128 kbit/s, 44.1 kHz, all side
// information zero) that every decoder plays and a saved file's check passes. `size` of them
// exactly from about 170 KiB on (frames of 417 bytes, or 418 with the padding byte), else the
// whole frames just above it. The bytes after each frame's side information are never read, so
// `filler` chooses them (by offset in the file): bytes that differ per song and per offset.
[[nodiscard]] inline std::string Mp3Frames(std::size_t size,
                                           const std::function<char(std::size_t)>& filler = {}) {
    constexpr std::size_t kFrame = 417;
    constexpr std::size_t kSideInformation = 4 + 32;
    // A handful of frames at least: fewer do not look like MP3 to a prober.
    const std::size_t frames = std::max<std::size_t>(8, (size + kFrame - 1) / kFrame);
    std::size_t padded = 0;  // frames of 418 bytes, the first ones
    if (size / kFrame >= kFrame - 1) padded = size % kFrame;
    const std::size_t whole = padded > 0 ? size / kFrame : frames;
    std::string bytes;
    bytes.reserve(whole * kFrame + padded);
    for (std::size_t frame = 0; frame < whole; ++frame) {
        const std::size_t at = bytes.size();
        const bool padding = frame < padded;
        bytes.append(kFrame + (padding ? 1 : 0), '\0');
        bytes[at] = '\xFF';
        bytes[at + 1] = '\xFB';
        bytes[at + 2] = padding ? '\x92' : '\x90';
        bytes[at + 3] = '\x44';
        if (!filler) continue;
        for (std::size_t i = at + kSideInformation; i < bytes.size(); ++i) bytes[i] = filler(i);
    }
    return bytes;
}

// The bytes after an ID3v2 tag at the start of an MP3 file: its audio (and any tag at its end);
// all of them when there is no such tag.
[[nodiscard]] inline std::string AfterId3v2(const std::string& bytes) {
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return bytes;
    size_t size = 10;
    size_t body = 0;
    for (size_t i = 6; i < 10; ++i)
        body = (body << 7) | (static_cast<unsigned char>(bytes[i]) & 0x7F);
    size += body + ((static_cast<unsigned char>(bytes[5]) & 0x10) ? 10 : 0);
    return size <= bytes.size() ? bytes.substr(size) : std::string();
}

}  // namespace tunelark::test
