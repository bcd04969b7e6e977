#include "catalog/ResolvePacer.h"

#include <algorithm>

namespace tunelark {

ResolvePacer::ResolvePacer(std::chrono::milliseconds interval)
    : interval_(std::clamp(interval, std::chrono::milliseconds(0), kSlowest)) {}

bool ResolvePacer::Wait(std::stop_token stop) {
    if (!first_) {
        const Clock::time_point due = last_ + interval_;
        std::unique_lock lock(mutex_);
        (void)never_.wait_until(lock, stop, due, [] { return false; });
    }
    if (stop.stop_requested()) return false;
    first_ = false;
    last_ = Clock::now();
    return true;
}

std::chrono::milliseconds ResolvePacer::SlowDown() {
    interval_ = std::clamp(interval_ * 2, kFirstSlowdown, kSlowest);
    return interval_;
}

}  // namespace tunelark
