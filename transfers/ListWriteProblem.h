#pragma once

#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "platform/Failure.h"

namespace tunelark {

// The first write to the download list that failed, for the one message a program gives about
// it: a full disk fails every write after the first, so one message says it all. A failed
// progress or state write leaves running downloads alone; a failed add or claim leaves that
// download unstarted, which its caller says besides. Callable from any thread.
class ListWriteProblem final {
public:
    // Keeps `failure` unless one is kept or was said already.
    void Note(const StepFailure& failure);
    // The value of a write that makes something, or nothing after noting why.
    template <typename Value>
    [[nodiscard]] std::optional<Value> Note(OrFailure<Value> result) {
        if (auto* failure = std::get_if<Failure>(&result)) {
            Note(StepFailure(std::move(*failure)));
            return std::nullopt;
        }
        return std::move(std::get<Value>(result));
    }
    // The failure to say now: nothing when none is kept, or once it was taken.
    [[nodiscard]] StepFailure TakeToSay();

private:
    std::mutex mutex_;
    StepFailure kept_;
    bool said_ = false;
};

}  // namespace tunelark
