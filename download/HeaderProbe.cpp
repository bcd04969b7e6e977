/*
 * Sends a GET that reads only the reply's header block, then maps libcurl's outcome to a failure
 * or a reply holding the headers and the final address.
 */
#include "download/HeaderProbe.h"

#include "net/ProxySetup.h"
#include "net/SlicedPerform.h"

namespace tunelark {
namespace {

// Refusing the first body byte ends the transfer right after the header block.
size_t RefuseBody(char*, size_t, size_t, void*) {
    // Returning 0 makes libcurl stop with CURLE_WRITE_ERROR at the first body byte.
    return 0;
}

}  // namespace

HeaderProbeReply ProbeHeaders(const HeaderProbeRequest& request, const DownloadSettings& settings) {
    HeaderProbeReply reply;
    CurlEasy easy(curl_easy_init());
    if (!easy) {
        reply.failure = Failure::Failed("cannot create a transfer");
        return reply;
    }
    const std::string address = AddressForCurl(request.address);
    CurlList headers = HeaderList(request.headerBlock);
    ApplyCommonOptions(easy.get(), settings);
    curl_easy_setopt(easy.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
    if (!request.userAgent.empty()) {
        curl_easy_setopt(easy.get(), CURLOPT_USERAGENT, request.userAgent.c_str());
    }
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, static_cast<long>(settings.probeTimeout.count()));
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &RefuseBody);
    // The headers object must be attached before the transfer runs, so that it sees every line,
    // redirects' included.
    reply.headers.Attach(easy.get());

    // The whole-exchange limit above ends the probe; the idle limit never comes first.
    const CURLcode code = PerformInSlices(easy.get(), settings.probeTimeout);
    // An abort by callback means the calling thread's stop scope asked to stop, so it is reported
    // as Cancelled rather than as a failure.
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        reply.failure = Failure::Cancelled();
        return reply;
    }
    // CURLE_WRITE_ERROR is the expected end once RefuseBody turns away the body, so it counts as
    // success here.
    if (code != CURLE_OK && code != CURLE_WRITE_ERROR) {
        reply.failure = Failure::Failed(TransferFailureReason(easy.get(), code, settings.proxy));
        return reply;
    }
    // Status 0 means no status line arrived at all, even though libcurl reported no error.
    if (reply.headers.Status() == 0) reply.failure = Failure::Failed("no reply");
    char* final = nullptr;
    // libcurl may report no effective address; finalAddress then stays empty.
    if (curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &final) == CURLE_OK && final) {
        reply.finalAddress = final;
    }
    return reply;
}

}  // namespace tunelark
