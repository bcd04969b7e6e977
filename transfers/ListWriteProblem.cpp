/*
 * Keeps the first failed list write until it is taken to be said, then drops every later failure
 * for good.
 */
#include "transfers/ListWriteProblem.h"

namespace tunelark {

void ListWriteProblem::Note(const StepFailure& failure) {
    if (!failure) return;
    std::lock_guard lock(mutex_);
    if (!kept_ && !said_) kept_ = failure;
}

StepFailure ListWriteProblem::TakeToSay() {
    std::lock_guard lock(mutex_);
    if (kept_) said_ = true;
    return std::exchange(kept_, std::nullopt);
}

}  // namespace tunelark
