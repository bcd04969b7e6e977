/*
 * Sets the curl options shared by the downloader's transfers; PrepareFileRequest adds the address,
 * the header lines and redirect following to them for a file request.
 */
#include "download/TransferOptions.h"

namespace tunelark {

void ApplyCommonOptions(CURL* easy, const DownloadSettings& settings) {
    // The result of the hardened options is ignored here.
    static_cast<void>(SetHardenedOptions(easy, settings.proxy));
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(settings.connectTimeout.count()));
    // A transfer slower than 1 byte per second for stallTimeout seconds is aborted as timed out.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(settings.stallTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(settings.readBufferBytes));
}

void PrepareFileRequest(CURL* easy, const DownloadSettings& settings, const std::string& address,
                        curl_slist* headers) {
    ApplyCommonOptions(easy, settings);
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
}

}  // namespace tunelark
