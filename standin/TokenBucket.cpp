/*
 * Hands out one token per Take, always refilling from the time elapsed since since_ before the
 * count is tested.
 */
#include "standin/TokenBucket.h"

#include <algorithm>

namespace tunelark::standin {

TokenBucket::TokenBucket(int64_t burst, std::chrono::milliseconds refill, Clock::time_point start)
    : burst_(burst), refill_(refill), tokens_(burst), since_(start) {}

bool TokenBucket::Take(Clock::time_point now) {
    Refill(now);
    if (tokens_ <= 0) return false;
    --tokens_;
    return true;
}

void TokenBucket::Refill(Clock::time_point now) {
    if (tokens_ >= burst_) {
        since_ = now;
        return;
    }
    if (refill_.count() <= 0 || now <= since_) return;
    const int64_t earned = (now - since_) / refill_;
    tokens_ = std::min(burst_, tokens_ + earned);
    // Only whole periods are consumed: with a 100 ms refill and 250 ms elapsed, two tokens return
    // and since_ moves 200 ms, keeping 50 ms toward the next one.
    since_ = tokens_ == burst_ ? now : since_ + earned * refill_;
}

}  // namespace tunelark::standin
