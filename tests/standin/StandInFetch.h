#pragma once

#include <string>

#include "net/WebRequest.h"

namespace tunelark::test {

// One exchange with the stand-in, every output kept.
struct Exchange {
    Text text;
    Text status;
    Text headers;
    Text cookies;
    std::string bytes;
};

[[nodiscard]] Exchange Fetch(const std::string& address, WebRequestOptions options = {});
// With "Range:bytes=RANGE", written as the downloader writes it.
[[nodiscard]] Exchange FetchRange(const std::string& address, const std::string& range);

// Whether the reply holds the header line "Name: value" exactly.
[[nodiscard]] bool HasHeader(const Exchange& exchange, const std::string& line);
// The value of the reply's header `name` (as the server spells it); "" when absent.
[[nodiscard]] std::string HeaderValue(const Exchange& exchange, const std::string& name);

}  // namespace tunelark::test
