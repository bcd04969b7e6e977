/*
 * Drives one libcurl transfer on a multi handle in slices of at most 25 ms. Between slices it
 * checks for a stop, the caller's enough test, idle time and a deadline. BytesMoved tells whether
 * anything moved, and EndCode reads the finished transfer's code. PerformInSlices wraps
 * DriveInSlices for the calling thread's stop, and the CurlInfo helpers read counters as 0 when
 * libcurl cannot give them.
 */
#include "net/SlicedPerform.h"

#include "platform/Stop.h"

namespace tunelark {
namespace {

// How long one wait for the sockets lasts before the checks run again.
constexpr int kWaitSliceMs = 25;

// Bytes moved so far in either direction; any change counts as activity.
curl_off_t BytesMoved(CURL* easy) {
    // Headers and the request count too, so a server that is still sending headers does not look
    // idle.
    return CurlInfoNumber(easy, CURLINFO_SIZE_DOWNLOAD_T) +
           CurlInfoNumber(easy, CURLINFO_SIZE_UPLOAD_T) + CurlInfoLong(easy, CURLINFO_HEADER_SIZE) +
           CurlInfoLong(easy, CURLINFO_REQUEST_SIZE);
}

// The code of the transfer that has ended.
CURLcode EndCode(CURLM* multi) {
    // Reads the queued messages until one says the transfer is done; with none, the wait reports
    // CURLE_RECV_ERROR.
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) return message->data.result;
    }
    return CURLE_RECV_ERROR;
}

}  // namespace

SlicedEnd DriveInSlices(const CurlSoloMulti& solo, const SliceWait& wait) {
    using Clock = std::chrono::steady_clock;
    CURLM* multi = solo.Handle();
    auto lastActivity = Clock::now();
    curl_off_t moved = 0;
    for (;;) {
        // Checked before each perform call, so a stop that comes before the first call ends the
        // wait before anything is sent.
        if (wait.stop.stop_requested()) return {CURLE_ABORTED_BY_CALLBACK};
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) return {CURLE_RECV_ERROR, true};
        if (running == 0) return {EndCode(multi), true};
        // Asked only while the transfer still runs, and over stays false, so the handle can be
        // driven on later.
        if (wait.enough && wait.enough()) return {CURLE_OK};
        const auto now = Clock::now();
        // Any change in the byte total restarts the idle clock. For example, with a 5 s idleLimit,
        // a total that stays the same for 5 s ends the wait even before the deadline.
        if (const curl_off_t bytes = BytesMoved(solo.Easy()); bytes != moved) {
            moved = bytes;
            lastActivity = now;
        } else if (now - lastActivity >= wait.idleLimit) {
            return {CURLE_OPERATION_TIMEDOUT};
        }
        if (now >= wait.deadline) return {CURLE_OPERATION_TIMEDOUT};
        // Returns when a socket becomes ready or after 25 ms, whichever comes first.
        curl_multi_poll(multi, nullptr, 0, kWaitSliceMs, nullptr);
    }
}

CURLcode PerformInSlices(CURL* easy, std::chrono::milliseconds idleLimit) {
    CurlSoloMulti solo;
    if (!solo.Add(easy)) return CURLE_OUT_OF_MEMORY;
    // No enough test is given and the deadline stays at its maximum, so only a stop, the idle
    // limit or the transfer's own end finishes it.
    return DriveInSlices(solo, {.stop = CurrentStop(), .idleLimit = idleLimit}).code;
}

curl_off_t CurlInfoNumber(CURL* easy, CURLINFO info) {
    curl_off_t value = 0;
    if (curl_easy_getinfo(easy, info, &value) != CURLE_OK) return 0;
    return value;
}

long CurlInfoLong(CURL* easy, CURLINFO info) {
    long value = 0;
    if (curl_easy_getinfo(easy, info, &value) != CURLE_OK) return 0;
    return value;
}

}  // namespace tunelark
