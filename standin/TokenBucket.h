#pragma once

#include <chrono>
#include <cstdint>

namespace tunelark::standin {

// A rate limit as services keep one: `burst` tokens to begin with, one back every `refill` up to
// `burst` again, and each request takes one or is refused. A refill of zero gives none back.
// The caller says what time it is, so that tests can step through arrivals without waiting.
class TokenBucket final {
public:
    using Clock = std::chrono::steady_clock;

    TokenBucket(int64_t burst, std::chrono::milliseconds refill, Clock::time_point start);

    // Takes a token at `now`; false when there is none.
    [[nodiscard]] bool Take(Clock::time_point now);

private:
    void Refill(Clock::time_point now);

    int64_t burst_;
    std::chrono::milliseconds refill_;
    int64_t tokens_;
    // Since when the next token has been coming; a full bucket does not save time for later.
    Clock::time_point since_;
};

}  // namespace tunelark::standin
