#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "download/ConnectionShelf.h"
#include "download/DownloadReplyHeaders.h"
#include "download/DownloadTerms.h"
#include "download/RangeFetch.h"
#include "download/TransferOptions.h"
#include "text/Text.h"

namespace tunelark {

// A GET whose reply is held open once its header block is in: the caller looks at the headers
// and then either reads the body on (on any one thread at a time) or drops the reply, which
// closes its connection. The length probe uses it so that a reply carrying the whole file
// becomes the download's first data instead of a request made again one round trip later.
// With a shelf, the GET goes over a connection an earlier reply to the same server left there,
// and a reply read to its end leaves its connection there in turn.
class OpenReply final {
public:
    explicit OpenReply(const DownloadSettings& settings,
                       std::shared_ptr<ConnectionShelf> shelf = nullptr);
    ~OpenReply();
    OpenReply(const OpenReply&) = delete;
    OpenReply& operator=(const OpenReply&) = delete;

    // Sends the GET (redirects followed) and waits, within the probe's time, for the header
    // block of the last reply. The calling thread's stop scope may end the wait
    // (CURLE_ABORTED_BY_CALLBACK). CURLE_OK once the header block is in, even when the transfer
    // failed right after it.
    [[nodiscard]] CURLcode ReadHead(const Text& address, const Text& headerBlock);

    [[nodiscard]] const DownloadReplyHeaders& Headers() const { return headers_; }
    [[nodiscard]] std::string FinalAddress() const;
    // Whether body bytes may still come (the transfer has not ended).
    [[nodiscard]] bool BodyPending() const { return running_; }
    // How long the header block took from the request's start: a new connection's handshake
    // and a round trip, on a path like the one a further request takes.
    [[nodiscard]] std::chrono::steady_clock::duration HeadWait() const { return headWait_; }

    // Reads the body on, from its first byte, into the sink (offset 0 is the body's first byte)
    // until it ends, `wanted` bytes have come, the sink refuses or `stop` says so. A transfer
    // that fails or ends before `wanted` bytes is Retry; more than `wanted` bytes is Failed.
    [[nodiscard]] FetchOutcome ReadBody(int64_t wanted, const ChunkSink& sink,
                                        std::stop_token stop);

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    size_t TakeBody(const char* data, size_t size);

    const DownloadSettings settings_;
    const std::shared_ptr<ConnectionShelf> shelf_;
    CurlEasy easy_;
    // After easy_: goes first (or to the shelf), taking the easy handle out.
    std::unique_ptr<CurlSoloMulti> multi_;
    bool running_ = false;
    bool reusable_ = false;  // the reply ended whole: its connection may serve another
    CurlList headerList_;
    std::string address_;
    DownloadReplyHeaders headers_;
    std::chrono::steady_clock::duration headWait_{};

    // While the body is read on.
    const ChunkSink* sink_ = nullptr;
    bool bodyPaused_ = false;
    int64_t wanted_ = 0;
    int64_t written_ = 0;
    bool refused_ = false;
    std::string overflow_;
};

}  // namespace tunelark
