#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <stop_token>

#include "net/CurlBase.h"

namespace tunelark {

// When a wait over a transfer in slices gives up before the transfer ends.
struct SliceWait {
    // When given, asked after each step while the transfer runs: true ends the wait with CURLE_OK.
    std::function<bool()> enough{};
    // Looked at before each step: a stop ends the wait with CURLE_ABORTED_BY_CALLBACK.
    std::stop_token stop{};
    // CURLE_OPERATION_TIMEDOUT once no byte has moved (either way) for this long,
    std::chrono::milliseconds idleLimit{};
    // or once this is past.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

// How the wait ended: the transfer's own code when it is over, else the code of what ended the
// wait (the transfer then stays where it is, to be driven on or dropped).
struct SlicedEnd {
    CURLcode code = CURLE_OK;
    bool over = false;
};

// Drives the easy handle that `solo` holds until the transfer is over or one of the wait's
// checks ends it. The checks run between waits for the sockets of at most 25 ms, so that a
// stalled server cannot hold a stop or the program's exit.
[[nodiscard]] SlicedEnd DriveInSlices(const CurlSoloMulti& solo, const SliceWait& wait);

// Runs one easy handle to its end that way, stopping when the calling thread's stop scope
// asks to (also before anything was sent).
[[nodiscard]] CURLcode PerformInSlices(CURL* easy, std::chrono::milliseconds idleLimit);

// An easy handle's counter, 0 when libcurl does not know it.
[[nodiscard]] curl_off_t CurlInfoNumber(CURL* easy, CURLINFO info);
[[nodiscard]] long CurlInfoLong(CURL* easy, CURLINFO info);

}  // namespace tunelark
