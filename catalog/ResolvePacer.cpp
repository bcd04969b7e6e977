/*
 * Hands out request start times one interval apart to any number of threads, under one mutex, and
 * stretches the interval when a service refuses.
 */
#include "catalog/ResolvePacer.h"

#include <algorithm>

namespace tunelark {

// An interval below zero or above kSlowest is clamped into that range.
ResolvePacer::ResolvePacer(std::chrono::milliseconds interval)
    : interval_(std::clamp(interval, std::chrono::milliseconds(0), kSlowest)) {}

bool ResolvePacer::Wait(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // Taken before the wait, so that two threads never share a start.
    const Clock::time_point start = std::max(Clock::now(), next_);
    next_ = start + interval_;
    (void)never_.wait_until(lock, stop, start, [] { return false; });
    return !stop.stop_requested();
}

std::chrono::milliseconds ResolvePacer::SlowDown() {
    std::lock_guard lock(mutex_);
    const auto before = interval_;
    interval_ = std::clamp(interval_ * 2, kFirstSlowdown, kSlowest);
    // A start already handed out moves along too: from 0 to 250 ms, next_ moves 250 ms later.
    next_ += interval_ - before;
    return interval_;
}

std::chrono::milliseconds ResolvePacer::Interval() const {
    std::lock_guard lock(mutex_);
    return interval_;
}

}  // namespace tunelark
