#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "media/FfmpegHandles.h"

namespace tunelark {

// The bytes a check reads: a file, or bytes already in memory. FFmpeg reads them through an
// I/O context of ours, so no protocol of its own (and nothing a file names) is ever opened.
class MediaSource final {
public:
    // The file, opened for reading; empty with `why` set when it cannot be.
    static std::optional<MediaSource> OpenFile(const std::filesystem::path& file, std::string& why);
    // Bytes that outlive the source.
    static MediaSource FromBytes(std::string_view bytes);

    MediaSource(MediaSource&& other) noexcept;
    MediaSource& operator=(MediaSource&& other) noexcept;
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;
    ~MediaSource();

    [[nodiscard]] int64_t Size() const { return size_; }
    // Up to `count` bytes from `offset` (fewer at the end or on a read error).
    [[nodiscard]] std::string Bytes(int64_t offset, int64_t count) const;

    // An I/O context reading the source from its start: each read and seek fails once `stop`
    // is raised. It refers to this source and to `stop`, which must outlive it.
    [[nodiscard]] ffmpeg::Io MakeIo(const std::stop_token& stop);

private:
    MediaSource() = default;
    int64_t Read(int64_t offset, uint8_t* into, int64_t count) const;
    static int ReadPacket(void* opaque, uint8_t* into, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    int fd_ = -1;
    std::string_view bytes_;
    int64_t size_ = 0;
    int64_t position_ = 0;
    const std::stop_token* stop_ = nullptr;
};

}  // namespace tunelark
