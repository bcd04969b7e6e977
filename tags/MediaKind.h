#pragma once

#include <cstdint>
#include <filesystem>

namespace tunelark {

// What a file is, judged from its first bytes (never its name).
enum class MediaKind { Unknown, Mp3, Mp4, Flac, Ogg };

struct SniffedMedia {
    MediaKind kind = MediaKind::Unknown;
    int64_t audioStart = 0;  // MP3: where the first frame must be (after an ID3v2 tag), else 0
};

[[nodiscard]] SniffedMedia SniffMedia(const std::filesystem::path& file);

}  // namespace tunelark
