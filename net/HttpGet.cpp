/*
 * Runs one libcurl GET and returns what came back as an HttpReply. SetOptions sets up the handle,
 * and Collect receives the body into a Transfer during curl_easy_perform. HttpGet then reads the
 * status and decides whether the reply is complete.
 */
#include "net/HttpGet.h"

#include <curl/curl.h>

#include <utility>

#include "net/CurlBase.h"

namespace tunelark {
namespace {

// Shared by Collect and HttpGet through CURLOPT_WRITEDATA, so it must stay alive until
// curl_easy_perform returns.
struct Transfer {
    std::string body;
    std::size_t limit = 0;
    bool overflow = false;
};

// Checks the size before appending, so the body never grows past limit; with a 1,048,576-byte
// limit, 1,048,000 bytes held and a 1,000-byte chunk, it sets overflow and returns 0. libcurl then
// ends the transfer with a write error.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->limit) {
        transfer->overflow = true;
        return 0;  // aborts the transfer
    }
    transfer->body.append(data, bytes);
    return bytes;
}

void SetOptions(CURL* curl, const std::string& address, const HttpGetLimits& limits,
                const ProxySettings& proxy, Transfer& transfer, curl_slist* headers,
                const std::stop_token& stop) {
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    static_cast<void>(SetHardenedOptions(curl, proxy));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    StopTransfersOn(curl, stop);
}

}  // namespace

HttpReply HttpGet(const std::string& address, const HttpGetLimits& limits,
                  const ProxySettings& proxy, std::stop_token stop) {
    HttpReply reply;
    CurlEasy curl(curl_easy_init());
    // Without a handle the reply keeps status 0 and complete false.
    if (!curl) return reply;
    // A forced reload: no cached copy may answer for the server.
    const CurlList headers = HeaderList("Cache-Control: no-cache\r\nPragma: no-cache");

    Transfer transfer;
    transfer.limit = limits.maxBodyBytes;
    SetOptions(curl.get(), address, limits, proxy, transfer, headers.get(), stop);
    const CURLcode result = curl_easy_perform(curl.get());
    // Read even after a failure, so a redirect that ended in an error still reports the last
    // status; libcurl leaves 0 when no reply arrived.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    reply.complete = result == CURLE_OK && !transfer.overflow;
    // The part that arrived is handed out even when complete is false.
    reply.body = std::move(transfer.body);
    return reply;
}

}  // namespace tunelark
