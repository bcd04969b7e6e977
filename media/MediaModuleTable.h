#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "media/MediaCheck.h"

namespace tunelark {

// What the check's module (libtunelark-media.so, which alone links FFmpeg) hands the program
// that loads it. Both sides are built from one tree; `version` tells a module left over from an
// older build, whose table may be laid out otherwise.
struct MediaModuleTable {
    uint32_t version = 0;
    MediaCheck (*check)(const std::filesystem::path& file, MediaRole role, std::stop_token stop);
    std::optional<MediaFormat> (*probe)(const std::filesystem::path& file);
    void (*quiet)();
};

inline constexpr uint32_t kMediaModuleVersion = 1;
inline constexpr char kMediaModuleFile[] = "libtunelark-media.so";
inline constexpr char kMediaModuleEntry[] = "tunelark_media_module";

}  // namespace tunelark
