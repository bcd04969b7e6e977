#pragma once

#include <cstdint>

#include "text/Text.h"

namespace tunelark {

// Someone outside the lists who follows the downloads as a whole (the desktop's notices and
// launcher). Called from any thread, often: an implementation hands the news on and returns.
class DownloadWatch {
public:
    virtual ~DownloadWatch() = default;

    // A download has ended: `file` is its target path (a system text), `reason` says why it
    // failed ("" when it did not, or when nobody knows).
    virtual void DownloadEnded(const Text& file, bool ok, const Text& reason) = 0;
    // Bytes done of the bytes known, over the downloads running now (0 to 1), and how many run;
    // (0, 0) once none does.
    virtual void OverallProgress(double fraction, int32_t running) = 0;
};

}  // namespace tunelark
