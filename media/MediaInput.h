#pragma once

#include <stop_token>
#include <string>

#include "media/FfmpegHandles.h"
#include "media/MediaSource.h"

namespace tunelark {

// A source opened by libavformat with its streams found. The I/O context outlives the format
// context that reads through it (members end in reverse order).
struct MediaInput {
    ffmpeg::Io io;
    ffmpeg::Input format;
};

// At most this many streams: a real MV has a handful, a hostile file may claim thousands.
inline constexpr int kMaxStreams = 64;

// How far into a file the format is looked for. A check reads as far as FFmpeg would (1 MiB),
// so that a song behind a large tag is still found; a glance at what a file is stops at 256 KiB,
// where any file of these formats has said what it is: bytes that are no media at all are
// scanned by every demuxer at every probe size, and the last, largest sizes cost the most.
enum class FormatProbe { Whole, Glance };

// Opens `source` with the limits hostile files need: a bounded probe, at most kMaxStreams
// streams, only demuxers that read a single self-contained file (no playlists or references to
// other files or addresses), every wait cut short once `stop` is raised. Empty on failure, with
// FFmpeg's error code in `error` (AVERROR_EXIT when stopped). `stop` must outlive the input.
[[nodiscard]] MediaInput OpenMediaInput(MediaSource& source, const std::stop_token& stop,
                                        int& error, FormatProbe depth = FormatProbe::Whole);

// FFmpeg's words for an error code ("Invalid data found when processing input").
[[nodiscard]] std::string FfmpegError(int error);

}  // namespace tunelark
