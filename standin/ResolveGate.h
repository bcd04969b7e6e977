#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/TokenBucket.h"

namespace tunelark::standin {

// What stands before the two address services: the rate limit /control/resolve-limit sets and
// the log /control/resolve-log reads, so that tests can see how a client paces its resolves.
// Safe to use from every request thread.
class ResolveGate final {
public:
    using Clock = TokenBucket::Clock;

    // From `now` on, a bucket of `burst` tokens, one back every `refill` (zero: none); a burst
    // of zero lifts the limit.
    void Limit(int64_t burst, std::chrono::milliseconds refill, Clock::time_point now);
    // Whether a request that arrived then may be answered; false: it is to get 429.
    [[nodiscard]] bool Admit(Clock::time_point arrived);
    // Logs "MILLISECONDS<TAB>SERVICE<TAB>ID<TAB>STATUS", the time on the steady clock.
    void Record(Clock::time_point arrived, std::string_view service, std::string_view id,
                int status);
    // The lines logged since the last call, each ended by "\n"; forgets them.
    [[nodiscard]] std::string TakeLog();

private:
    std::mutex mutex_;
    std::optional<TokenBucket> bucket_;
    std::vector<std::string> log_;
};

}  // namespace tunelark::standin
