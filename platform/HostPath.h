#pragma once

#include <filesystem>

#include "text/Text.h"

namespace tunelark {

// Where drive-letter paths live, as the settings in use said when a command or a download
// started (the [folders] drive_root setting, by default the user's music folder). A value like
// every other setting: whoever reads the settings hands it down.
struct PathMap {
    // Empty: a drive-letter path stays relative to the current folder.
    std::filesystem::path driveRoot;

    // A system path (GBK, "\" separators, maybe a drive prefix "X:") as a host path: the drive
    // prefix maps to driveRoot, "\" becomes "/", an absolute POSIX path is kept as it is.
    // "D:\音乐下载地址" -> ~/Music/音乐下载地址.
    [[nodiscard]] std::filesystem::path HostPath(const Text& textPath) const;
};

}  // namespace tunelark
