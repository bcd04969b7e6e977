#pragma once

#include <curl/curl.h>

#include "download/DownloadTerms.h"
#include "net/CurlBase.h"
#include "net/RequestAddress.h"

namespace tunelark {

// Options every transfer of the downloader uses: the hardened ones (with the settings' proxy),
// the time-outs and the buffer size.
void ApplyCommonOptions(CURL* easy, const DownloadSettings& settings);

}  // namespace tunelark
