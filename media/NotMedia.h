#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/MediaCheck.h"

namespace tunelark {

// What the first bytes of a reply or file look like when they are not media.
enum class ByteKind {
    Empty,
    WebPage,  // HTML
    Xml,
    Json,
    Text,   // any other text: "404 Not Found", a playlist, a script
    Other,  // binary: media, or something else FFmpeg must judge
};

// How far into the bytes SniffBytes looks.
inline constexpr int64_t kSniffBytes = 1024;

// The kind of bytes that begin with `firstBytes` (only the first kSniffBytes are looked at).
[[nodiscard]] ByteKind SniffBytes(std::string_view firstBytes);

// "312 B", "2.1 KiB", "1.2 MiB", "3.4 GiB".
[[nodiscard]] std::string SizeWords(int64_t bytes);

// "a song", "an MV".
[[nodiscard]] std::string_view RoleWords(MediaRole role);

// The words for a reply of `kind` that is not media: "the server sent a web page (text/html,
// 2.1 KiB), not a song"; `contentType` is left out of them when empty.
[[nodiscard]] std::string NotMediaWords(ByteKind kind, std::string_view contentType, int64_t size,
                                        MediaRole role);

}  // namespace tunelark
