/*
 * Limits and logs resolve requests: Limit installs or removes a bucket, Admit asks it, Record
 * appends a tab-separated line, and TakeLog drains the lines. One mutex guards both the bucket and
 * the log.
 */
#include "standin/ResolveGate.h"

#include <algorithm>

namespace tunelark::standin {

void ResolveGate::Limit(int64_t burst, std::chrono::milliseconds refill, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Each call replaces any earlier bucket; a burst of 0 or less leaves none, so every request is
    // admitted.
    bucket_.reset();
    if (burst > 0) bucket_.emplace(burst, refill, now);
}

bool ResolveGate::Admit(Clock::time_point arrived) {
    std::lock_guard lock(mutex_);
    return !bucket_ || bucket_->Take(arrived);
}

void ResolveGate::Record(Clock::time_point arrived, std::string_view service, std::string_view id,
                         int status) {
    // The time is logged in milliseconds since the clock's epoch.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(arrived.time_since_epoch()).count();
    // An id is the request's decoded parameter: a tab or line break in it would shift the fields.
    std::string shownId(id);
    // The replacement runs before the lock is taken, which keeps the locked part short.
    std::replace_if(
        shownId.begin(), shownId.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
        ' ');
    std::lock_guard lock(mutex_);
    log_.push_back(std::to_string(millis) + "\t" + std::string(service) + "\t" + shownId + "\t" +
                   std::to_string(status));
}

// Each line ends with "\n" and is returned only once; an empty log gives "".
std::string ResolveGate::TakeLog() {
    std::string lines;
    std::lock_guard lock(mutex_);
    for (const std::string& line : log_) lines += line + "\n";
    log_.clear();
    return lines;
}

}  // namespace tunelark::standin
