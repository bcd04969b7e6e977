#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "standin/Catalogue.h"

namespace tunelark::standin {

// The ffmpeg command lines that make the catalogue's media; the output file's name goes last.
using FfmpegArguments = std::vector<std::string>;

// A song's file. For SongMedia::Upscaled this is its first, 128 kbit/s encode, which
// ReencodedMp3 then turns into the file served.
[[nodiscard]] FfmpegArguments SongArguments(const Song& song);
// The audio of `source` decoded and encoded again as an MP3 at `bitrate` ("320k"), without tags.
[[nodiscard]] FfmpegArguments ReencodedMp3(const std::filesystem::path& source,
                                           std::string_view bitrate);
// Untagged songs (SongMedia::Untagged) made by one ffmpeg run, each into its own file; the
// command line is whole.
struct SongOutput {
    const Song* song;
    std::filesystem::path file;
};
[[nodiscard]] FfmpegArguments UntaggedSongsArguments(const std::vector<SongOutput>& outputs);
// An MV's video of `seconds` in frames of `size`.
[[nodiscard]] FfmpegArguments MvArguments(const Mv& mv, VideoSize size, int seconds);

// The extension of a song's file in the media folder (".mp3", or ".m4a" for AAC in MP4).
[[nodiscard]] std::string_view SongExtension(const Song& song);

}  // namespace tunelark::standin
