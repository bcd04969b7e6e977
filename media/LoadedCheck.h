#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <thread>

#include "media/MediaCheck.h"

namespace tunelark {

// The check of a saved file, from a module loaded on first use. FFmpeg's libraries bring some
// 130 shared objects that take a process tens of milliseconds of CPU to load and relocate:
// linked into the programs, every terminal command paid that at start, `list` and `--version`
// included. Only the check needs them, so they live in libtunelark-media.so, looked for beside
// the installed programs and else in the build tree, and stay loaded until the process ends.

// As CheckMedia; MediaVerdict::Unchecked, with the loader's reason, when the module cannot be
// loaded.
[[nodiscard]] MediaCheck CheckMediaFile(const std::filesystem::path& file, MediaRole role,
                                        std::stop_token stop = {});

// As ProbeMedia; empty when the module cannot be loaded.
[[nodiscard]] std::optional<MediaFormat> ProbeMediaFile(const std::filesystem::path& file);

// As QuietMediaLibraries, now or once the module is loaded; it does not load it.
void QuietMediaCheck();

// Loads the module on a thread of its own, so that a command that will check what it saves
// pays for the load while its requests are on the wire rather than after its last byte.
// Joined by the destructor. While the loader works, glibc holds up every new thread of the
// process (its thread-local storage waits for the load), so it is best started where few
// threads are about to be made: at a batch's start, or once a single download's job runs.
class MediaCheckPreload {
public:
    MediaCheckPreload();

private:
    std::jthread loader_;
};

}  // namespace tunelark
