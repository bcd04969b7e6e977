#pragma once

#include <chrono>
#include <string>

#include "net/HttpGet.h"
#include "platform/ProxySettings.h"

namespace tunelark {

// Whether the machine reaches the web: a GET of probeUrl through `proxy` that brings back any
// HTTP reply within the time-out.
[[nodiscard]] bool IsOnline(const std::string& probeUrl, const ProxySettings& proxy,
                            std::chrono::milliseconds timeout);

}  // namespace tunelark
