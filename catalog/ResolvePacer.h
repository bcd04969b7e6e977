#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace tunelark {

// Spaces a batch's requests to the address services so that a long list never looks like a
// flood: their starts at least one interval apart, whichever thread sends them. A service that
// refuses one (too many requests) gets them slower from then on: the interval doubles, up to
// kSlowest. Callable from any thread.
class ResolvePacer final {
public:
    using Clock = std::chrono::steady_clock;
    // The first slower interval when requests went out back to back.
    static constexpr std::chrono::milliseconds kFirstSlowdown{250};
    static constexpr std::chrono::milliseconds kSlowest{30'000};

    explicit ResolvePacer(std::chrono::milliseconds interval);

    // Takes the next start, one interval after the one before it, and waits for it; false when
    // `stop` came first.
    [[nodiscard]] bool Wait(std::stop_token stop);
    // A refused request: the interval doubles (to kFirstSlowdown from nothing), up to kSlowest.
    // The interval now.
    std::chrono::milliseconds SlowDown();
    [[nodiscard]] std::chrono::milliseconds Interval() const;
    [[nodiscard]] bool AtSlowest() const { return Interval() >= kSlowest; }

private:
    mutable std::mutex mutex_;
    std::chrono::milliseconds interval_;
    Clock::time_point next_{};           // the earliest start not yet taken
    std::condition_variable_any never_;  // only a stop ends its waits early
};

}  // namespace tunelark
