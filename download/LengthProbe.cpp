/*
 * Sends one GET for the download's header block and turns the reply into the file's length, final
 * address, validators and, where usable, an open body. With kept validators it adds Range and
 * If-Range lines. The branches are taken in order: transfer failure, non-2xx status, content
 * encoding, a conditional 206 with a Content-Range total, a missing Content-Length, then a plain
 * length.
 */
#include "download/LengthProbe.h"

#include "download/DownloadHeaders.h"
#include "download/HeaderProbe.h"
#include "net/ProxySetup.h"

namespace tunelark {

LengthProbeResult ProbeLength(const Text& address, const DownloadSettings& settings,
                              const KeptProbe& kept, std::shared_ptr<ConnectionShelf> shelf) {
    LengthProbeResult result;
    auto reply = std::make_unique<OpenReply>(settings, std::move(shelf));
    // Conditional only when the validators give an If-Range value; otherwise no Range is sent at
    // all.
    const bool conditional = !kept.validators.IfRangeValue().empty();
    // Each added line starts with CRLF, so it is appended to the header block.
    const Text lines = conditional ? "\r\n" + RangeLine(kept.first, kept.last) +
                                         "\r\nIf-Range: " + kept.validators.IfRangeValue()
                                   : Text();
    const CURLcode code = reply->ReadHead(address, DownloadHeaders() + lines);
    const DownloadReplyHeaders& headers = reply->Headers();
    result.status = headers.Status();
    result.validators = headers.FileValidators();
    const auto range = ParseContentRange(headers.ContentRangeValue());
    // An abort by the callback is the stop path, so it is Cancelled rather than Failed.
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.failure = Failure::Cancelled();
    } else if (code != CURLE_OK) {
        result.failure = Failure::Failed("cannot reach the server: " +
                                         TransferFailureReason(nullptr, code, settings.proxy));
    } else if (headers.Status() < 200 || headers.Status() > 299) {
        // A proxy's 407 is the proxy's refusal, not the server's.
        const std::string proxy =
            TransferFailureReason(nullptr, code, settings.proxy, headers.Status());
        result.failure = Failure::Failed(
            proxy.empty() ? "the server answered HTTP " + std::to_string(headers.Status()) : proxy);
    } else if (!headers.ContentEncoding().empty()) {
        result.failure = Failure::Failed("the server sends the file " + headers.ContentEncoding() +
                                         "-encoded, which cannot be stored as it is");
    } else if (conditional && headers.Status() == 206 && range && range->total > 0) {
        result.length = range->total;
        result.partAddress = reply->FinalAddress();
        result.headWait = reply->HeadWait();
        result.unchanged = true;
        // The range asked for is the first one the job wants: its body is read on.
        if (range->first == kept.first && range->last <= kept.last && reply->BodyPending()) {
            result.bodyFrom = range->first;
            result.bodyLength = range->last - range->first + 1;
            result.body = std::move(reply);
        }
    } else if (headers.ContentLength() < 0) {
        result.failure = Failure::Failed("the server does not announce the file's length");
    } else {
        result.length = headers.ContentLength();
        result.partAddress = reply->FinalAddress();
        result.headWait = reply->HeadWait();
        // A 200 with its length and no encoding is the file itself; anything else (a 206 to
        // no Range, a 203, ...) is asked for again by range.
        if (headers.Status() == 200 && result.length > 0 && reply->BodyPending()) {
            result.bodyLength = result.length;
            result.body = std::move(reply);
        }
    }
    return result;
}

}  // namespace tunelark
