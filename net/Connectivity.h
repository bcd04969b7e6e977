#pragma once

#include <chrono>
#include <string>

#include "net/HttpGet.h"

namespace tunelark {

// Whether the machine reaches the web: a GET of probeUrl that brings back any HTTP reply within
// the time-out.
[[nodiscard]] bool IsOnline(const std::string& probeUrl, std::chrono::milliseconds timeout);

}  // namespace tunelark
