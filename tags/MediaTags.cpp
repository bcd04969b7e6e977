#include "tags/MediaTags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tags/MediaKind.h"
#include "tags/TagWriters.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

// Room beyond the file's end for what a tag may add: TagLib pads a new ID3v2 tag by up to 1% of
// the file (at most 1 MiB), and our texts are small.
constexpr int64_t kPaddingRoom = 1 << 20;
constexpr int64_t kTextRoom = 64 * 1024;

TagLib::String Unicode(const Text& text) {
    return TagLib::String(GbkToUtf8(text), TagLib::String::UTF8);
}

// TagLib grows a file by moving its bytes towards the end in place; running out of disk half
// way would leave neither the old file nor the new one. So the blocks the file may grow into
// are set aside first, without changing its length, and the tags are written only when that
// worked. Where the system cannot set blocks aside this way, the write goes ahead unguarded.
class GrowthRoom final {
public:
    GrowthRoom(const std::filesystem::path& file, int64_t room) {
#ifdef __linux__
        fd_ = open(file.c_str(), O_WRONLY | O_CLOEXEC);
        struct stat status {};
        if (fd_ < 0 || fstat(fd_, &status) != 0) return;
        ok_ = fallocate(fd_, FALLOC_FL_KEEP_SIZE, status.st_size, static_cast<off_t>(room)) == 0 ||
              errno == EOPNOTSUPP || errno == ENOSYS;
#else
        (void)file;
        (void)room;
        ok_ = true;
#endif
    }
    // Gives back what the tags did not use: the blocks past the file's new end.
    ~GrowthRoom() {
        if (fd_ < 0) return;
        struct stat status {};
        if (fstat(fd_, &status) == 0) (void)ftruncate(fd_, status.st_size);
        close(fd_);
    }
    GrowthRoom(const GrowthRoom&) = delete;
    GrowthRoom& operator=(const GrowthRoom&) = delete;

    [[nodiscard]] bool Ok() const {
        return ok_;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

TagResult WriteKind(const std::filesystem::path& file, const SniffedMedia& media,
                    const UnicodeTags& ours) {
    switch (media.kind) {
        case MediaKind::Mp3:
            return WriteMp3Tags(file, media.audioStart, ours);
        case MediaKind::Mp4:
            return WriteMp4Tags(file, ours);
        case MediaKind::Flac:
            return WriteFlacTags(file, ours);
        case MediaKind::Ogg:
            return WriteOggTags(file, ours);
        case MediaKind::Unknown:
            break;
    }
    return {TagOutcome::Untouched, "not a kind of file we tag"};
}

}  // namespace

TagResult WriteMissingTags(const std::filesystem::path& file, const MediaTags& tags) {
    if (tags.Empty()) return {TagOutcome::Untouched, "nothing to write"};
    const SniffedMedia media = SniffMedia(file);
    if (media.kind == MediaKind::Unknown)
        return {TagOutcome::Untouched, "not a kind of file we tag"};
    const UnicodeTags ours{Unicode(tags.artist), Unicode(tags.title)};
    const int64_t textBytes = static_cast<int64_t>(tags.artist.size() + tags.title.size());
    GrowthRoom room(file, kPaddingRoom + kTextRoom + 4 * textBytes);
    if (!room.Ok())
        return {TagOutcome::Untouched, "cannot set aside room on the disk for the tags"};
    return WriteKind(file, media, ours);
}

}  // namespace tunelark
