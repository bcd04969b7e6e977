#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "media/MediaFormat.h"

namespace tunelark {

// What a saved file is meant to be: the check words its findings after it ("not a song").
enum class MediaRole { Song, Mv };

// EBU R128 integrated loudness and true peak of the decoded audio, and the ReplayGain 2.0
// track gain they give (reference -18 LUFS).
struct Loudness {
    double integratedLufs = 0;
    double truePeak = 0;  // linear, 1.0 = full scale
    double trackGainDb = 0;
};

enum class MediaVerdict {
    Clean,      // media, decoded to its end
    NotMedia,   // a web page, JSON, text, an empty or unknown file
    Damaged,    // decoding fails, or stops well short of the container's own duration
    Stopped,    // the stop token was raised during the check: nothing is known
    Unchecked,  // the check itself could not run (its module is missing): nothing is known
};

struct MediaCheck {
    MediaVerdict verdict = MediaVerdict::NotMedia;
    // Why it is not clean, in words for people (UTF-8): "the server sent a web page
    // (text/html, 2.1 KiB), not a song", "damaged: decoding stops at 1:02 of 4:03".
    std::string message;
    MediaFormat format;
    // The extension its real container takes, upper case as the saved names have it: ".MP3",
    // ".M4A" (audio-only MP4), ".FLAC", ".OGG", ".MP4"; "" when not media.
    std::string extension;
    std::optional<Loudness> loudness;  // when it has audio that could be measured
    // The audio's spectrum ends far below what its bitrate carries (a lossy file transcoded
    // from a lower bitrate); the frequency it ends at, in Hz (0 when not judged).
    bool likelyTranscoded = false;
    double spectrumEndHz = 0;
};

// Opens `file` with FFmpeg's libraries, decodes every audio packet, demuxes the video whole
// and decodes its first and last key frames, and measures loudness and the spectrum in the
// same pass. Bounded in time and memory on hostile files; returns Stopped soon after `stop`
// is raised. Never throws.
[[nodiscard]] MediaCheck CheckMedia(const std::filesystem::path& file, MediaRole role,
                                    std::stop_token stop = {});

// The same check of bytes held in memory (a reply kept whole, a fuzzer's input); `bytes` must
// outlive the call.
[[nodiscard]] MediaCheck CheckMediaBytes(std::string_view bytes, MediaRole role,
                                         std::stop_token stop = {});

// Whether the first bytes of a reply (and its Content-Type) show it is a web page or JSON, not
// media: the words for it ("the server sent a web page (text/html, 2.1 KiB), not a song"), or
// nothing. `size` is the reply's length when known (else the bytes seen).
[[nodiscard]] std::optional<std::string> NotMediaReply(std::string_view contentType,
                                                       std::string_view firstBytes, int64_t size,
                                                       MediaRole role);

// What the container of `file` says it holds, read from its headers alone (nothing decoded,
// so nothing is checked): for saying what a plain download saved. Empty when FFmpeg does not
// take it for sound or video.
[[nodiscard]] std::optional<MediaFormat> ProbeMedia(const std::filesystem::path& file);

// FFmpeg's libraries tell standard error of every fault they meet in a file; a program that
// reports the check's findings itself (the terminal) turns that off. Process-wide: the players'
// library routes the same log to its own, so the window leaves it alone.
void QuietMediaLibraries();

}  // namespace tunelark
