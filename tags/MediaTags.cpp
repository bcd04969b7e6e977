#include "tags/MediaTags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "tags/MediaData.h"
#include "tags/MediaKind.h"
#include "tags/TagWriters.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

TagLib::String Unicode(const Text& text) {
    return TagLib::String(GbkToUtf8(text), TagLib::String::UTF8);
}

// A copy of the file beside it, for TagLib to work on: TagLib moves a file's bytes in place
// while it writes, so a full disk or a size limit half way would leave neither the old file
// nor the new one. The copy goes when this does.
class WorkingCopy final {
public:
    explicit WorkingCopy(const std::filesystem::path& file) : path_(file) {
        path_ += ".tags";
        std::error_code error;
        ok_ = std::filesystem::copy_file(file, path_,
                                         std::filesystem::copy_options::overwrite_existing, error);
    }
    ~WorkingCopy() {
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    [[nodiscard]] bool Ok() const { return ok_; }
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

bool WriteAll(int fd, const char* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = pwrite(fd, data, size, offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

enum class CopyBack { Done, NothingChanged, Broken };

// Puts the tagged copy's bytes into the file itself (its name and the lock its download holds
// stay with it). The file is first given the new length for real, so that the disk and any size
// limit are met before a byte of it changes; after that only a failing disk can stop the write.
CopyBack CopyInto(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::ifstream in(from, std::ios::binary);
    const int fd = open(to.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat status {};
    std::error_code error;
    const auto length = static_cast<off_t>(std::filesystem::file_size(from, error));
    if (!in || fd < 0 || error || fstat(fd, &status) != 0) {
        if (fd >= 0) close(fd);
        return CopyBack::NothingChanged;
    }
    const off_t oldLength = status.st_size;
    if (length > oldLength && posix_fallocate(fd, 0, length) != 0) {
        (void)ftruncate(fd, oldLength);
        close(fd);
        return CopyBack::NothingChanged;
    }
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (off_t offset = 0; ok && offset < length;) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<size_t>(in.gcount());
        ok = got > 0 && WriteAll(fd, buffer.data(), got, offset);
        offset += static_cast<off_t>(got);
    }
    ok = ok && ftruncate(fd, length) == 0;
    close(fd);
    return ok ? CopyBack::Done : CopyBack::Broken;
}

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
    return Untouched("not a kind of file we tag");
}

}  // namespace

TagResult WriteMissingTags(const std::filesystem::path& file, const MediaTags& tags,
                           const std::optional<TrackGain>& gain) {
    const std::optional<GainTexts> gainTexts = GainTextsOf(gain);
    if (tags.Empty() && !gainTexts) {
        return Untouched(gain ? "the track gain is not a number to write" : "nothing to write");
    }
    const SniffedMedia media = SniffMedia(file);
    if (media.kind == MediaKind::Unknown) return Untouched("not a kind of file we tag");
    const WorkingCopy copy(file);
    if (!copy.Ok()) return Untouched("no room for a working copy beside the file");
    TagResult result =
        WriteKind(copy.Path(), media, {Unicode(tags.artist), Unicode(tags.title), gainTexts});
    if (result.outcome == TagOutcome::Failed) return Untouched(result.detail);
    if (result.outcome != TagOutcome::Tagged) return result;
    if (!SameMediaData(file, copy.Path(), media.kind)) {
        return Untouched("the tagged copy did not keep the media data");
    }
    switch (CopyInto(copy.Path(), file)) {
        case CopyBack::Done:
            return result;
        case CopyBack::NothingChanged:
            return Untouched("no room on the disk for the tags");
        case CopyBack::Broken:
            break;
    }
    return {TagOutcome::Failed, "writing the tagged file back failed half way"};
}

}  // namespace tunelark
