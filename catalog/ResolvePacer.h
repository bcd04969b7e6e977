#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace tunelark {

// Spaces a batch's requests to the address services so that a long list never looks like a
// flood: at most one per interval. A service that refuses one (too many requests) gets them
// slower from then on: the interval doubles, up to kSlowest.
class ResolvePacer final {
public:
    using Clock = std::chrono::steady_clock;
    // The first slower interval when requests went out back to back.
    static constexpr std::chrono::milliseconds kFirstSlowdown{250};
    static constexpr std::chrono::milliseconds kSlowest{30'000};

    explicit ResolvePacer(std::chrono::milliseconds interval);

    // Waits until the next request may go, one interval after the last one went, and counts it
    // as gone; false when `stop` came first.
    [[nodiscard]] bool Wait(std::stop_token stop);
    // A refused request: the interval doubles (to kFirstSlowdown from nothing), up to kSlowest.
    // The interval now.
    std::chrono::milliseconds SlowDown();
    [[nodiscard]] std::chrono::milliseconds Interval() const { return interval_; }
    [[nodiscard]] bool AtSlowest() const { return interval_ >= kSlowest; }

private:
    std::chrono::milliseconds interval_;
    Clock::time_point last_{};
    bool first_ = true;
    std::mutex mutex_;
    std::condition_variable_any never_;  // only a stop ends its waits early
};

}  // namespace tunelark
