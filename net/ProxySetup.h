#pragma once

#include <curl/curl.h>

#include <string>

#include "platform/ProxySettings.h"

namespace tunelark {

// Puts the chosen proxy on a handle: none (direct, whatever the environment says), the system's
// (libcurl reads http_proxy, https_proxy and no_proxy), or the manual one for every address,
// its user name and password handed over as they are (never inside an address, so a colon or
// any character in them is safe).
[[nodiscard]] bool ApplyProxy(CURL* easy, const ProxySettings& proxy);

// Why a transfer failed, in words for a person: names `proxy` (the one the transfer went
// through) when it refused the connection or the credentials, else libcurl's own words for
// `code` ("" for CURLE_OK with no proxy at fault). `easy` may be null when only the code is
// known; `status` is the reply's HTTP status when the caller has it. The password is never in it.
[[nodiscard]] std::string TransferFailureReason(CURL* easy, CURLcode code,
                                                const ProxySettings& proxy, long status = 0);

// The proxy for the players' streams: mpv takes only an http:// proxy, with the credentials
// inside the address; "" for none, for the system's (mpv's own reading of http_proxy applies)
// and for an https:// or socks5h:// proxy, which the players cannot use.
[[nodiscard]] std::string PlayerProxyAddress(const ProxySettings& proxy);

}  // namespace tunelark
