/*
 * Holds the download list's wall clock, its check that a saved file exists through the path map,
 * and the GBK word for each state.
 */
#include "transfers/DownloadEntry.h"

#include <chrono>
#include <filesystem>

namespace tunelark {

int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool FileIsThere(const Text& target, const PathMap& paths) {
    // With the error_code overload, a path that cannot be examined gives false instead of
    // throwing.
    std::error_code error;
    return std::filesystem::exists(paths.HostPath(target), error);
}

std::string_view StateText(DownloadState state) {
    switch (state) {
        case DownloadState::Queued:
            return "\xC5\xC5\xB6\xD3\xD6\xD0";
        case DownloadState::Running:
            return "\xCF\xC2\xD4\xD8\xD6\xD0";
        case DownloadState::Paused:
            return "\xD2\xD1\xD4\xDD\xCD\xA3";
        case DownloadState::Done:
            // This shares the constant that the result rows end at.
            return kDoneText;
        case DownloadState::Failed:
            return "\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC";
    }
    // A value outside the enum gives an empty view.
    return {};
}

}  // namespace tunelark
