/*
 * Feeds FFmpeg the bytes of an open file or of an in-memory view through a custom AVIOContext.
 * OpenFile or FromBytes makes the source. MakeIo records the stop token, resets the position and
 * hands FFmpeg the ReadPacket and Seek callbacks, which move position_ on this object. Read serves
 * both those callbacks and Bytes; it reads at an explicit offset, so Bytes can look anywhere
 * without moving FFmpeg's position. The context holds `this`, so the source must stay where it is
 * while the context lives.
 */
#include "media/MediaSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tunelark {
namespace {

// FFmpeg reads in pieces of this size: large enough that a 1 GiB file costs few calls.
constexpr int kIoBufferSize = 256 * 1024;

}  // namespace

std::optional<MediaSource> MediaSource::OpenFile(const std::filesystem::path& file,
                                                 std::string& why) {
    MediaSource source;
    // O_CLOEXEC keeps the descriptor out of any child process the program starts.
    source.fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    // When open succeeds but fstat fails, `source` still owns the descriptor, and its destructor
    // closes it on this return.
    if (source.fd_ < 0 || ::fstat(source.fd_, &status) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    // Directories, pipes and devices are refused, since st_size gives the byte length that Read
    // relies on only for a regular file.
    if (!S_ISREG(status.st_mode)) {
        why = "not a regular file";
        return std::nullopt;
    }
    source.size_ = status.st_size;
    return source;
}

MediaSource MediaSource::FromBytes(std::string_view bytes) {
    MediaSource source;
    source.bytes_ = bytes;
    source.size_ = static_cast<int64_t>(bytes.size());
    return source;
}

// std::exchange leaves -1 in the moved-from source, so only one destructor closes the descriptor.
MediaSource::MediaSource(MediaSource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      bytes_(other.bytes_),
      size_(other.size_),
      position_(other.position_),
      stop_(other.stop_) {}

MediaSource& MediaSource::operator=(MediaSource&& other) noexcept {
    if (this != &other) {
        // The descriptor this source already holds is closed before it is overwritten, so it is
        // not leaked.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        bytes_ = other.bytes_;
        size_ = other.size_;
        position_ = other.position_;
        stop_ = other.stop_;
    }
    return *this;
}

MediaSource::~MediaSource() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t MediaSource::Read(int64_t offset, uint8_t* into, int64_t count) const {
    // The count is clamped to the bytes left: offset 990, size 1000 and count 64 read 10. A read
    // at or past the end gives 0.
    count = std::min(count, size_ - offset);
    if (count <= 0 || offset < 0) return 0;
    if (fd_ < 0) {
        std::memcpy(into, bytes_.data() + offset, static_cast<size_t>(count));
        return count;
    }
    ssize_t read = -1;
    // The read is retried only when a signal interrupts it; any other failure returns -1, and a
    // short read returns what came.
    do {
        read = ::pread(fd_, into, static_cast<size_t>(count), offset);
    } while (read < 0 && errno == EINTR);
    return read;
}

std::string MediaSource::Bytes(int64_t offset, int64_t count) const {
    // The buffer is sized to what can remain, then cut to what was read, so a failed read gives an
    // empty string.
    std::string bytes(static_cast<size_t>(std::clamp<int64_t>(size_ - offset, 0, count)), '\0');
    const int64_t read =
        Read(offset, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<int64_t>(read, 0)));
    return bytes;
}

int MediaSource::ReadPacket(void* opaque, uint8_t* into, int size) {
    auto& source = *static_cast<MediaSource*>(opaque);
    // Checking the token on every read and seek makes FFmpeg's work end with AVERROR_EXIT soon
    // after stop is raised.
    if (source.stop_->stop_requested()) return AVERROR_EXIT;
    const int64_t read = source.Read(source.position_, into, size);
    if (read < 0) return AVERROR(EIO);
    if (read == 0) return AVERROR_EOF;
    source.position_ += read;
    return static_cast<int>(read);
}

int64_t MediaSource::Seek(void* opaque, int64_t offset, int whence) {
    auto& source = *static_cast<MediaSource*>(opaque);
    if (source.stop_->stop_requested()) return AVERROR_EXIT;
    // AVSEEK_FORCE is masked off; AVSEEK_SIZE asks only for the total length and leaves the
    // position alone.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return source.size_;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += source.position_;
            break;
        case SEEK_END:
            offset += source.size_;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // A target past the end is accepted, and the next read then reports end of file.
    if (offset < 0) return AVERROR(EINVAL);
    source.position_ = offset;
    return offset;
}

ffmpeg::Io MediaSource::MakeIo(const std::stop_token& stop) {
    // Each new context starts reading from byte 0, whatever an earlier context left in position_.
    stop_ = &stop;
    position_ = 0;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) return nullptr;
    AVIOContext* io =
        avio_alloc_context(buffer, kIoBufferSize, 0, this, &ReadPacket, nullptr, &Seek);
    // When the context cannot be made, nothing holds the buffer, so it is freed here.
    if (!io) av_free(buffer);
    return ffmpeg::Io(io);
}

}  // namespace tunelark
