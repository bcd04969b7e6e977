#include "platform/Stop.h"

#include <utility>

namespace tunelark {
namespace {

// A default token has no stop state, so a thread without a scope is never asked to stop.
thread_local std::stop_token current;

}  // namespace

StopScope::StopScope(std::stop_token stop) : previous_(std::exchange(current, std::move(stop))) {}

StopScope::~StopScope() {
    current = std::move(previous_);
}

std::stop_token CurrentStop() {
    return current;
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
