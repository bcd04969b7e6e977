#pragma once

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/media/Mp3Bytes.h"

namespace tunelark::test {

// The contents of an MP4 file's top-level "mdat" boxes, in order: its audio and video; "" when
// there is none or the boxes do not add up.
inline std::string Mp4MediaData(const std::string& bytes) {
    std::string data;
    size_t at = 0;
    const auto number = [&bytes](size_t from, size_t count) {
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[from + i]);
        return value;
    };
    while (at + 8 <= bytes.size()) {
        uint64_t size = number(at, 4);
        size_t header = 8;
        if (size == 1 && at + 16 <= bytes.size()) {
            size = number(at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = bytes.size() - at;
        }
        if (size < header || size > bytes.size() - at) return {};
        if (bytes.compare(at + 4, 4, "mdat") == 0) data += bytes.substr(at + header, size - header);
        at += size;
    }
    return data;
}

// The artist and title a player reads from a file, through TagLib (UTF-8).
struct ReadTags {
    std::string artist;
    std::string title;
};

inline ReadTags TagsOf(const std::filesystem::path& file) {
    const TagLib::FileRef ref(file.c_str());
    if (ref.isNull() || !ref.tag()) return {};
    return {ref.tag()->artist().to8Bit(true), ref.tag()->title().to8Bit(true)};
}

}  // namespace tunelark::test
