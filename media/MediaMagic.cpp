#include "media/MediaMagic.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tunelark {
namespace {

// A hostile file could hold millions of tiny boxes; real files have a handful at the top.
constexpr int kMostTopBoxes = 4096;

uint64_t BigEndian(std::string_view bytes) {
    uint64_t value = 0;
    for (const char c : bytes) value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

bool IsMp4(std::string_view first) {
    return first.size() >= 8 && first.substr(4, 4) == "ftyp";
}

}  // namespace

bool StartsLikeMedia(std::string_view first) {
    constexpr std::array<std::string_view, 9> kMagic = {
        "ID3", "fLaC", "OggS", "RIFF", "\x1A\x45\xDF\xA3", "FLV", "wvpk", "FORM", "MAC "};
    for (const std::string_view magic : kMagic) {
        if (first.substr(0, magic.size()) == magic) return true;
    }
    const bool mpegSync = first.size() >= 2 && static_cast<unsigned char>(first[0]) == 0xFF &&
                          (static_cast<unsigned char>(first[1]) & 0xE0) == 0xE0;
    return IsMp4(first) || mpegSync;
}

int64_t GlanceBytes(std::string_view first) {
    constexpr int64_t kGlance = 128 * 1024;
    int64_t tag = 0;
    // "ID3", version, revision, flags, then the tag's size in four bytes of seven bits each.
    if (first.size() >= 10 && first.substr(0, 3) == "ID3") {
        const std::string_view size = first.substr(6, 4);
        if (std::all_of(size.begin(), size.end(), [](char c) { return (c & 0x80) == 0; })) {
            for (const char c : size) tag = tag << 7 | c;
            const bool footer = (static_cast<unsigned char>(first[5]) & 0x10) != 0;
            tag += footer ? 20 : 10;
        }
    }
    return std::min(kWholeFormatProbe, tag + kGlance);
}

bool Mp4WithoutIndex(const MediaSource& source) {
    if (!IsMp4(source.Bytes(0, 8))) return false;
    int64_t at = 0;
    for (int box = 0; box < kMostTopBoxes && at + 8 <= source.Size(); ++box) {
        const std::string header = source.Bytes(at, 16);
        if (header.size() < 8) return true;
        uint64_t size = BigEndian(std::string_view(header).substr(0, 4));
        if (size == 1 && header.size() == 16) size = BigEndian(std::string_view(header).substr(8));
        const bool whole = size >= 8 && size <= static_cast<uint64_t>(source.Size() - at);
        if (header.substr(4, 4) == "moov") return !whole && size != 0;
        if (!whole) return true;  // the box runs past the end (or to it): no moov after it
        at += static_cast<int64_t>(size);
    }
    return true;
}

}  // namespace tunelark
