#include "net/SlicedPerform.h"

#include "net/CurlBase.h"
#include "platform/CancelScope.h"

namespace tunelark {
namespace {

// How long one wait for the sockets lasts before the stop is asked about again.
constexpr int kWaitSliceMs = 25;

// Bytes moved so far in either direction; any change counts as activity.
curl_off_t BytesMoved(CURL* easy) {
    return CurlInfoNumber(easy, CURLINFO_SIZE_DOWNLOAD_T) +
           CurlInfoNumber(easy, CURLINFO_SIZE_UPLOAD_T) + CurlInfoLong(easy, CURLINFO_HEADER_SIZE) +
           CurlInfoLong(easy, CURLINFO_REQUEST_SIZE);
}

// The easy handle inside a multi handle of its own, so that the wait can be cut into slices.
class MultiRun final {
public:
    explicit MultiRun(CURL* easy) : easy_(easy), added_(solo_.Add(easy)) {}

    CURLcode Run(std::chrono::milliseconds idleLimit) {
        if (!added_) return CURLE_OUT_OF_MEMORY;
        using Clock = std::chrono::steady_clock;
        auto lastActivity = Clock::now();
        curl_off_t moved = 0;
        for (;;) {
            if (CancelRequested()) return CURLE_ABORTED_BY_CALLBACK;
            int running = 0;
            if (curl_multi_perform(solo_.Handle(), &running) != CURLM_OK) return CURLE_RECV_ERROR;
            if (running == 0) return Result();
            if (const curl_off_t now = BytesMoved(easy_); now != moved) {
                moved = now;
                lastActivity = Clock::now();
            } else if (Clock::now() - lastActivity >= idleLimit) {
                return CURLE_OPERATION_TIMEDOUT;
            }
            curl_multi_poll(solo_.Handle(), nullptr, 0, kWaitSliceMs, nullptr);
        }
    }

private:
    CURLcode Result() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(solo_.Handle(), &left)) {
            if (message->msg == CURLMSG_DONE) return message->data.result;
        }
        return CURLE_RECV_ERROR;
    }

    CurlSoloMulti solo_;
    CURL* easy_;
    const bool added_;
};

}  // namespace

CURLcode PerformInSlices(CURL* easy, std::chrono::milliseconds idleLimit) {
    return MultiRun(easy).Run(idleLimit);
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
