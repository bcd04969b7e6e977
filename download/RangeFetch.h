#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "download/DownloadReplyHeaders.h"
#include "download/DownloadTerms.h"

namespace tunelark {

// The bytes one transfer asks for.
struct FetchRange {
    int64_t first = 0;  // first byte wanted
    int64_t last = 0;   // last byte wanted, within the file
    // What the Range line asks for (a part's nominal end); -1 sends no Range line and expects
    // the whole file in a 200 reply.
    int64_t nominalLast = -1;
    int64_t total = 0;  // the file's length
    // Sent as If-Range with a ranged request when not empty: a file changed since then
    // answers 200 with the whole new file instead.
    std::string ifRange;
};

enum class FetchEnd {
    Complete,      // every byte of the range was delivered
    Retry,         // the connection failed or closed early; ask again from the next byte
    RangeRefused,  // the reply did not carry the range asked for (200, or a shifted 206)
    Failed,        // an error no retry mends (HTTP error, encoded body, ...)
    Halted,        // a stop, or the sink asked to end (job stopped or failed)
};

struct FetchOutcome {
    FetchEnd end = FetchEnd::Failed;
    int64_t written = 0;  // bytes delivered to the sink by this transfer
    std::string reason;
    int32_t status = 0;  // the reply's HTTP status; 0 when none came
};

// An HTTP status that says the address no longer leads to the file (signed addresses expire):
// a fresh address may.
[[nodiscard]] bool AddressExpired(int32_t status);

// Takes the bytes of a transfer, in order, at their file offset. False ends the transfer.
using ChunkSink = std::function<bool(int64_t offset, const char* data, size_t size)>;

// One GET of a byte range over a reused easy handle. The reply is checked before its first
// byte is delivered: nothing of a reply that is not exactly the range asked for reaches the sink.
class RangeFetch final {
public:
    RangeFetch(const std::string& address, const DownloadSettings& settings, FetchRange range);
    RangeFetch(const RangeFetch&) = delete;
    RangeFetch& operator=(const RangeFetch&) = delete;

    // A stop ends the transfer, also while it waits for the network.
    [[nodiscard]] FetchOutcome Run(CURL* easy, const ChunkSink& sink, std::stop_token stop);
    // The reply's header lines (complete by the time the sink sees a byte).
    [[nodiscard]] const DownloadReplyHeaders& Headers() const { return headers_; }

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    void Prepare(CURL* easy, curl_slist* headers);
    bool TakeBody(const char* data, size_t size);
    // Sets verdict_ and returns false when the reply is not the one asked for.
    bool CheckReply();
    bool CheckRangedReply();
    FetchOutcome Outcome(CURLcode code);
    FetchOutcome End(FetchEnd end, std::string reason) const;

    const std::string& address_;
    const DownloadSettings& settings_;
    const FetchRange range_;
    const int64_t wanted_;
    DownloadReplyHeaders headers_;
    const ChunkSink* sink_ = nullptr;
    std::stop_token stop_;
    int64_t written_ = 0;
    bool checked_ = false;
    bool halted_ = false;
    std::optional<FetchOutcome> verdict_;
};

}  // namespace tunelark
