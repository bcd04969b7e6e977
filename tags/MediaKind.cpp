/*
 * Classifies a file from its first 12 bytes by testing signatures in a fixed order: an ID3v2
 * header, an MPEG frame sync, an MP4 "ftyp" box, then FLAC and Ogg. For an ID3v2 file it also
 * reports where the audio begins. A file shorter than 12 bytes, or one matching no signature, is
 * Unknown.
 */
#include "tags/MediaKind.h"

#include <array>
#include <fstream>
#include <string_view>

namespace tunelark {
namespace {

constexpr size_t kHeadSize = 12;
using Head = std::array<unsigned char, kHeadSize>;

bool StartsWith(const Head& head, size_t at, std::string_view magic) {
    if (at + magic.size() > head.size()) return false;
    for (size_t i = 0; i < magic.size(); ++i) {
        if (head[at + i] != static_cast<unsigned char>(magic[i])) return false;
    }
    return true;
}

// The whole ID3v2 tag at the start (header, body, footer); -1 when its size field is broken.
int64_t Id3v2Size(const Head& head) {
    int64_t size = 0;
    for (size_t i = 6; i < 10; ++i) {
        // Example: size bytes 00 00 02 01 give 2 × 128 + 1 = 257 bytes of body, so without a
        // footer the audio starts at 267.
        if (head[i] & 0x80) return -1;  // sizes are "synchsafe": seven bits a byte
        size = (size << 7) | head[i];
    }
    const bool footer = (head[5] & 0x10) != 0;
    // Flag bit 0x10 in byte 5 means a 10-byte footer follows the body.
    return 10 + size + (footer ? 10 : 0);
}

bool IsFrameSync(const Head& head) {
    return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

}  // namespace

SniffedMedia SniffMedia(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    Head head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return {};
    // Only ID3v2 versions 2 to 4 are accepted. A broken size makes the file Unknown rather than
    // bare MP3.
    if (StartsWith(head, 0, "ID3") && head[3] >= 2 && head[3] <= 4) {
        const int64_t size = Id3v2Size(head);
        return size > 0 ? SniffedMedia{MediaKind::Mp3, size} : SniffedMedia{};
    }
    // Eleven set sync bits at offset 0 mark an MPEG audio frame with no tag in front.
    if (IsFrameSync(head)) return {MediaKind::Mp3, 0};
    if (StartsWith(head, 4, "ftyp")) return {MediaKind::Mp4, 0};
    if (StartsWith(head, 0, "fLaC")) return {MediaKind::Flac, 0};
    if (StartsWith(head, 0, "OggS")) return {MediaKind::Ogg, 0};
    return {};
}

}  // namespace tunelark
