#pragma once

#include <curl/curl.h>

#include <string>

#include "download/DownloadTerms.h"
#include "net/CurlBase.h"
#include "net/RequestAddress.h"

namespace tunelark {

// Options every transfer of the downloader uses: the hardened ones (with the settings' proxy),
// the time-outs and the buffer size.
void ApplyCommonOptions(CURL* easy, const DownloadSettings& settings);

// How a request for the file starts, whether it opens the reply, fetches a range or warms a
// connection: the common options, the address, the header lines (which the caller keeps until
// the transfer ends) and redirects followed, as the probe followed them.
void PrepareFileRequest(CURL* easy, const DownloadSettings& settings, const std::string& address,
                        curl_slist* headers);

}  // namespace tunelark
