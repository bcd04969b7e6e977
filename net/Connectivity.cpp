#include "net/Connectivity.h"

namespace tunelark {

bool IsOnline(const std::string& probeUrl, const ProxySettings& proxy,
              std::chrono::milliseconds timeout) {
    // Any status counts: a server answered. The page itself is not needed, so a large one is
    // cut short instead of read whole.
    const HttpReply reply =
        HttpGet(probeUrl, {.timeout = timeout, .maxBodyBytes = 64 * 1024}, proxy);
    return reply.status > 0;
}

}  // namespace tunelark
