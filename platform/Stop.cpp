#include "platform/Stop.h"

#include <utility>

namespace tunelark {
namespace {

// The innermost scope's token; none outside a scope. A plain pointer, as a thread_local with a
// destructor would take the dynamic loader's lock at its first use on each thread (see
// text/PerThread.h).
thread_local const std::stop_token* current = nullptr;

}  // namespace

StopScope::StopScope(std::stop_token stop)
    : stop_(std::move(stop)), previous_(std::exchange(current, &stop_)) {}

StopScope::~StopScope() {
    current = previous_;
}

std::stop_token CurrentStop() {
    // A default token has no stop state, so a thread without a scope is never asked to stop.
    return current != nullptr ? *current : std::stop_token();
}

void StopSwitch::Set(bool raised) {
    std::lock_guard lock(mutex_);
    if (raised == source_.stop_requested()) return;
    // A stop source cannot be lowered: a new one serves the tokens from here on.
    if (raised) {
        source_.request_stop();
    } else {
        source_ = std::stop_source();
    }
}

std::stop_token StopSwitch::Token() const {
    std::lock_guard lock(mutex_);
    return source_.get_token();
}

}  // namespace tunelark
