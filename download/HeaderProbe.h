#pragma once

#include <string>

#include "download/DownloadReplyHeaders.h"
#include "download/DownloadTerms.h"
#include "download/TransferOptions.h"
#include "platform/Failure.h"
#include "text/Text.h"

namespace tunelark {

struct HeaderProbeRequest {
    Text address;
    Text headerBlock;  // lines joined by CR LF; may be empty
    std::string userAgent;
    bool followRedirects = true;
};

struct HeaderProbeReply {
    // Why no reply's header block arrived; Cancelled when the thread's stop scope stopped it.
    StepFailure failure;
    DownloadReplyHeaders headers;
    std::string finalAddress;  // after redirects
};

// A GET whose reply body is never read: the transfer ends at the first body byte. It gives up
// as soon as the calling thread's stop scope asks to stop.
[[nodiscard]] HeaderProbeReply ProbeHeaders(const HeaderProbeRequest& request,
                                            const DownloadSettings& settings);

}  // namespace tunelark
