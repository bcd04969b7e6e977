#include "net/CurlTransfer.h"

#include <mutex>
#include <string_view>
#include <utility>

#include "net/SlicedPerform.h"
#include "text/GbkCharacters.h"
#include "text/PerThread.h"

namespace tunelark {
namespace {

struct Collector {
    TransferOutcome& outcome;
    bool followsRedirects;
    std::size_t maxBodyBytes;
    int status = 0;
    bool sawLocation = false;
};

// An interim reply (1xx), or a redirect that the transfer goes on to follow.
bool IsStepOnTheWay(const Collector& collector) {
    const int status = collector.status;
    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return (status >= 100 && status < 200) ||
           (redirect && collector.sawLocation && collector.followsRedirects);
}

void AddHeaderLine(Collector& collector, const ReplyLine& read) {
    TransferOutcome& outcome = collector.outcome;
    if (read.kind == ReplyLine::Kind::kStatus) {
        // A new reply: what came before belonged to an interim reply or a redirect.
        outcome.rawHeaders.clear();
        outcome.body.clear();
        outcome.replyStarted = true;
        outcome.bodyStarted = false;
        collector.status = read.status;
        collector.sawLocation = false;
    } else if (!outcome.replyStarted || outcome.bodyStarted) {
        return;  // trailers after a chunked body are not part of the header block
    }
    if (read.kind == ReplyLine::Kind::kField && EqualIgnoringCase(read.name, "Location"))
        collector.sawLocation = true;
    for (char c : read.line) {
        if (c != '\0') outcome.rawHeaders += c;  // texts hold no zero byte
    }
    outcome.rawHeaders += "\r\n";
    if (read.kind == ReplyLine::Kind::kEnd && !IsStepOnTheWay(collector))
        outcome.bodyStarted = true;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* context) {
    AddHeaderLine(*static_cast<Collector*>(context),
                  ReadReplyLine(std::string_view(data, size * count)));
    return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& collector = *static_cast<Collector*>(context);
    std::string& body = collector.outcome.body;
    if (size * count > collector.maxBodyBytes - body.size()) return 0;  // refuse to grow further
    body.append(data, size * count);
    return size * count;
}

}  // namespace

void EnsureCurlReady() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool CurlSpeaksHttp() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (!info || !info->protocols) return false;
    for (const char* const* protocol = info->protocols; *protocol; ++protocol) {
        if (std::string_view(*protocol) == "http") return true;
    }
    return false;
}

namespace {

// The connections a thread's requests leave open, for its next request to the same server: a
// batch asks for one address after another on each of its threads, and a new connection costs
// a round trip more. One cache per thread, as libcurl shares a cache between threads only
// under locks of the caller's; it goes (closing what it holds) when the thread ends.
class ThreadConnections final {
public:
    ThreadConnections() : share_(curl_share_init()) {
        if (share_ != nullptr &&
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK) {
            curl_share_cleanup(share_);
            share_ = nullptr;
        }
    }
    ~ThreadConnections() {
        if (share_ != nullptr) curl_share_cleanup(share_);
    }
    ThreadConnections(const ThreadConnections&) = delete;
    ThreadConnections& operator=(const ThreadConnections&) = delete;

    [[nodiscard]] CURLSH* Share() const { return share_; }

private:
    CURLSH* share_;
};

}  // namespace

CurlTransfer::CurlTransfer() : easy_(curl_easy_init()) {
    const ThreadConnections& connections = PerThread<ThreadConnections>();
    // Without a cache of its own the transfer opens its own connection, as before.
    if (easy_ && connections.Share() != nullptr) {
        (void)curl_easy_setopt(easy_.get(), CURLOPT_SHARE, connections.Share());
    }
}

bool CurlTransfer::SetHeaders(const std::vector<std::string>& lines) {
    headers_.reset();
    CurlList list;
    for (const std::string& line : lines) {
        if (!AppendLine(list, line)) return false;
    }
    headers_ = std::move(list);
    return curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, headers_.get()) == CURLE_OK;
}

TransferOutcome CurlTransfer::Perform(std::chrono::milliseconds idleLimit,
                                      std::size_t bodyBytesToSend, bool followsRedirects,
                                      std::size_t maxBodyBytes) {
    TransferOutcome outcome;
    Collector collector{outcome, followsRedirects, maxBodyBytes};
    CURL* easy = easy_.get();
    const bool ready = curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK &&
                       curl_easy_setopt(easy, CURLOPT_HEADERDATA, &collector) == CURLE_OK &&
                       curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK &&
                       curl_easy_setopt(easy, CURLOPT_WRITEDATA, &collector) == CURLE_OK;
    if (!ready) {
        outcome.code = CURLE_FAILED_INIT;
        return outcome;
    }
    outcome.code = PerformInSlices(easy, idleLimit);
    outcome.requestSent =
        CurlInfoLong(easy, CURLINFO_REQUEST_SIZE) > 0 &&
        CurlInfoNumber(easy, CURLINFO_SIZE_UPLOAD_T) >= static_cast<curl_off_t>(bodyBytesToSend);
    return outcome;
}

}  // namespace tunelark
