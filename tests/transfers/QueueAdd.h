#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <variant>

#include "download/DownloadFailure.h"

namespace tunelark::test {

// The id a queue gave a download it listed; a test failure, and 0, when it refused it.
inline int64_t Listed(const OrFailure<int64_t>& added) {
    if (const auto* failure = std::get_if<DownloadFailure>(&added)) {
        ADD_FAILURE() << "not listed: " << failure->reason;
        return 0;
    }
    return std::get<int64_t>(added);
}

}  // namespace tunelark::test
