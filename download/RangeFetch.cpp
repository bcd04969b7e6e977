/*
 * Runs one GET for a byte range over a reused curl handle and turns what happened into a
 * FetchOutcome. Run builds the header lines and Prepare resets the handle and installs OnBody.
 * curl then hands each body chunk to TakeBody, which checks the reply once, on the first chunk,
 * before anything reaches the sink. A failed check stores verdict_ and makes the callback return
 * 0, which aborts the transfer. Outcome then takes verdict_ first, then a halt, then classifies
 * curl's own code.
 */
#include "download/RangeFetch.h"

#include "download/DownloadHeaders.h"
#include "download/TransferOptions.h"

namespace tunelark {
namespace {

// Failures of the connection itself, which another request may not meet.
bool IsConnectionFailure(CURLcode code) {
    // These codes end a ranged fetch as Retry; every other curl failure ends it as Failed.
    switch (code) {
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_GOT_NOTHING:
        case CURLE_COULDNT_CONNECT:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return true;
        default:
            return false;
    }
}

// For example RangeText(0, 99) gives "0-99"; it is used only in the refusal message.
std::string RangeText(int64_t first, int64_t last) {
    return std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

// Only these four statuses count; a 500, for example, is an ordinary HTTP failure.
bool AddressExpired(int32_t status) {
    return status == 401 || status == 403 || status == 404 || status == 410;
}

// wanted_ counts the range inclusively: first 100 and last 199 give 100 bytes.
RangeFetch::RangeFetch(const std::string& address, const DownloadSettings& settings,
                       FetchRange range)
    : address_(address),
      settings_(settings),
      range_(range),
      wanted_(range.last - range.first + 1) {}

FetchOutcome RangeFetch::Run(CURL* easy, const ChunkSink& sink, std::stop_token stop) {
    sink_ = &sink;
    stop_ = std::move(stop);
    // An unranged request sends neither a Range nor an If-Range line.
    const bool ranged = range_.nominalLast >= 0;
    std::string lines = ranged ? RangeLine(range_.first, range_.nominalLast) : "";
    if (ranged && !range_.ifRange.empty()) lines += "\r\nIf-Range: " + range_.ifRange;
    CurlList headers = HeaderList(DownloadHeaders() + "\r\n" + lines);
    Prepare(easy, headers.get());
    const CURLcode code = curl_easy_perform(easy);
    // The header list is a local of Run and goes when Run returns, so the handle must not keep
    // pointing at it.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    return Outcome(code);
}

void RangeFetch::Prepare(CURL* easy, curl_slist* headers) {
    // The reset drops whatever an earlier transfer set on the reused handle, so it must come
    // before every option here, headers_.Attach included.
    curl_easy_reset(easy);
    PrepareFileRequest(easy, settings_, address_, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &RangeFetch::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    StopTransfersOn(easy, stop_);
    headers_.Attach(easy);
}

// Returning anything other than size * count makes curl abort the transfer, which Outcome then
// reads through verdict_ or halted_.
size_t RangeFetch::OnBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<RangeFetch*>(self)->TakeBody(data, size * count) ? size * count : 0;
}

bool RangeFetch::TakeBody(const char* data, size_t size) {
    if (!checked_) {
        checked_ = true;
        if (!CheckReply()) return false;
    }
    // For example, with 100 wanted, 90 written and a 20-byte chunk, the transfer fails and none of
    // that chunk is delivered.
    if (written_ + static_cast<int64_t>(size) > wanted_) {
        verdict_ = End(FetchEnd::Failed, "the server sent more bytes than asked for");
        return false;
    }
    // The sink gets the absolute file offset, so a retry that starts at a later first byte
    // continues at the right place.
    if (!(*sink_)(range_.first + written_, data, size)) {
        halted_ = true;
        return false;
    }
    written_ += static_cast<int64_t>(size);
    return true;
}

bool RangeFetch::CheckReply() {
    const int32_t status = headers_.Status();
    // Error statuses are tested before any range logic, so an error page fails whether or not a
    // range was asked for.
    if (status >= 400) {
        verdict_ = End(FetchEnd::Failed, "the server answered HTTP " + std::to_string(status));
    } else if (!headers_.ContentEncoding().empty()) {
        verdict_ = End(FetchEnd::Failed,
                       "the server sent an encoded (" + headers_.ContentEncoding() + ") body");
    } else if (range_.nominalLast >= 0) {
        return CheckRangedReply();
    } else if (status != 200) {
        verdict_ = End(FetchEnd::Failed, "unexpected HTTP " + std::to_string(status));
    } else if (headers_.ContentLength() >= 0 && headers_.ContentLength() != range_.total) {
        verdict_ = End(FetchEnd::Failed, "the file's length changed on the server");
    }
    return !verdict_;
}

bool RangeFetch::CheckRangedReply() {
    const int32_t status = headers_.Status();
    // A ranged request answered with 200 is RangeRefused, not Failed: the whole file came instead,
    // which may also mean that If-Range found the file changed.
    if (status == 200) {
        verdict_ = End(FetchEnd::RangeRefused, "the server ignored the Range line");
        return false;
    }
    if (status != 206) {
        verdict_ = End(FetchEnd::Failed, "unexpected HTTP " + std::to_string(status));
        return false;
    }
    // The reply must start and end exactly where asked; a negative total (unknown) is not
    // compared.
    const auto got = ParseContentRange(headers_.ContentRangeValue());
    if (!got || got->first != range_.first || got->last != range_.last ||
        (got->total >= 0 && got->total != range_.total)) {
        verdict_ = End(FetchEnd::RangeRefused, "the server answered bytes " +
                                                   headers_.ContentRangeValue() + " for bytes " +
                                                   RangeText(range_.first, range_.last));
        return false;
    }
    return true;
}

FetchOutcome RangeFetch::Outcome(CURLcode code) {
    if (verdict_) return *verdict_;
    // A stop through the stop token aborts the transfer with this code.
    if (halted_ || code == CURLE_ABORTED_BY_CALLBACK) return End(FetchEnd::Halted, "stopped");
    // A reply with no body byte was not checked yet (an error page may have an empty body).
    if (!checked_ && headers_.Status() != 0 && !CheckReply()) return *verdict_;
    // A whole-file request has no Range line to continue from, so its early end cannot be retried.
    const FetchEnd retry = range_.nominalLast >= 0 ? FetchEnd::Retry : FetchEnd::Failed;
    if (code == CURLE_OK) {
        // Complete only when every wanted byte arrived; an OK with fewer bytes is a short close.
        if (written_ == wanted_) return End(FetchEnd::Complete, {});
        return End(retry, "the connection closed after " + std::to_string(written_) + " of " +
                              std::to_string(wanted_) + " bytes");
    }
    if (IsConnectionFailure(code)) return End(retry, curl_easy_strerror(code));
    return End(FetchEnd::Failed, curl_easy_strerror(code));
}

// Each outcome carries the bytes delivered so far and the status, or 0 when no reply came.
FetchOutcome RangeFetch::End(FetchEnd end, std::string reason) const {
    return FetchOutcome{end, written_, std::move(reason), headers_.Status()};
}

}  // namespace tunelark
