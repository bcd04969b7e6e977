#pragma once

#include <stop_token>
#include <string>

#include "media/FfmpegHandles.h"
#include "media/MediaMagic.h"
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

// Opens `source` with the limits hostile files need: a bounded probe, at most kMaxStreams
// streams, only demuxers that read a single self-contained file (no playlists or references to
// other files or addresses), the format looked for in the first `formatProbeBytes`, every wait
// cut short once `stop` is raised. Empty on failure, with
// FFmpeg's error code in `error` (AVERROR_EXIT when stopped). `stop` must outlive the input.
[[nodiscard]] MediaInput OpenMediaInput(MediaSource& source, const std::stop_token& stop,
                                        int& error, int64_t formatProbeBytes = kWholeFormatProbe);

// FFmpeg's words for an error code ("Invalid data found when processing input").
[[nodiscard]] std::string FfmpegError(int error);

}  // namespace tunelark
