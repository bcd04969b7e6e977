#include "catalog/Playlist.h"

#include <cmath>

#include "platform/AtomicFile.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

// A text from a reply as part of one line: a line break in it would start a line of its own,
// which a player reads as another entry.
std::string OneLine(const Text& text) {
    std::string line = GbkToUtf8(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return line;
}

// The file's path from the folder, with "/" between names; "./" before a name that starts with
// "#", which would read as a comment line.
std::string RelativePath(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::filesystem::path relative = file.lexically_relative(folder);
    if (relative.empty()) relative = file;
    std::string path = relative.generic_string();
    if (!path.empty() && path.front() == '#') path.insert(0, "./");
    return path;
}

}  // namespace

std::string ExtendedM3u(const std::vector<DownloadEntry>& entries,
                        const std::filesystem::path& folder, const PathMap& paths) {
    std::string text = "#EXTM3U\n";
    for (const DownloadEntry& entry : entries) {
        const double seconds = entry.format.seconds;
        const long long whole = seconds > 0 ? std::llround(seconds) : -1;
        text += "#EXTINF:" + std::to_string(whole) + "," + OneLine(entry.artist) + " - " +
                OneLine(entry.title) + "\n";
        text += RelativePath(paths.HostPath(entry.target).lexically_normal(),
                             folder.lexically_normal()) +
                "\n";
    }
    return text;
}

StepFailure WritePlaylist(const std::filesystem::path& file,
                          const std::vector<DownloadEntry>& entries, const PathMap& paths) {
    // Readable by all, as the songs beside it are: a music server may run as another user.
    using std::filesystem::perms;
    return WriteFileAtomically(
        file, ExtendedM3u(entries, file.parent_path(), paths),
        perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

}  // namespace tunelark
