// Runs the media check on files and prints what it found and how long it took: the driver of
// bench/media-check.sh, and a quick look at any file.
#include <chrono>
#include <cstdio>

#include "media/MediaCheck.h"

namespace {

// Maps each verdict to the word printed on a file's second line; the "?" after the switch is only
// reached for a value outside the five listed enumerators.
const char* VerdictName(tunelark::MediaVerdict verdict) {
    switch (verdict) {
        case tunelark::MediaVerdict::Clean:
            return "clean";
        case tunelark::MediaVerdict::NotMedia:
            return "not media";
        case tunelark::MediaVerdict::Damaged:
            return "damaged";
        case tunelark::MediaVerdict::Stopped:
            return "stopped";
        case tunelark::MediaVerdict::Unchecked:
            return "unchecked";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    // With no argument at all it prints usage and exits 2, kept apart from the exit 1 that means
    // some file was not clean.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--mv] FILE...\n", argv[0]);
        return 2;
    }
    auto role = tunelark::MediaRole::Song;
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        // "--mv" applies to every file after it, not before: with `a.mp4 --mv b.mp4`, a is checked
        // as a song and b as an MV.
        if (std::string_view(argv[i]) == "--mv") {
            role = tunelark::MediaRole::Mv;
            continue;
        }
        // The timing covers only CheckMedia, not the printing that follows.
        const auto started = std::chrono::steady_clock::now();
        const tunelark::MediaCheck check = tunelark::CheckMedia(argv[i], role);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        std::printf("%s\n  %s%s%s\n  %s  %s\n", argv[i], VerdictName(check.verdict),
                    check.message.empty() ? "" : ": ", check.message.c_str(),
                    tunelark::FormatSummary(check.format).c_str(), check.extension.c_str());
        if (check.loudness) {
            std::printf("  %.2f LUFS, true peak %.3f, gain %+.2f dB\n",
                        check.loudness->integratedLufs, check.loudness->truePeak,
                        check.loudness->trackGainDb);
        }
        std::printf("  spectrum ends at %.0f Hz%s\n  %.3f s\n", check.spectrumEndHz,
                    check.likelyTranscoded ? " (likely transcoded)" : "", took.count());
        // Any verdict but Clean counts as a failure, Unchecked and Stopped included; arguments
        // that are only "--mv" leave failures at 0, so the exit is 0.
        if (check.verdict != tunelark::MediaVerdict::Clean) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
