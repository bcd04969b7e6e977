#pragma once

#include <gtest/gtest.h>

#include <variant>

#include "platform/Failure.h"

namespace tunelark::test {

// What a list write made (a queue's id, a store's Added); a test failure, and a value-initialised
// one, when it was refused.
template <typename Value>
Value Listed(const OrFailure<Value>& made) {
    if (const auto* failure = std::get_if<Failure>(&made)) {
        ADD_FAILURE() << "not listed: " << failure->reason;
        return Value{};
    }
    return std::get<Value>(made);
}

// A list write that happened; its reason when it did not.
inline testing::AssertionResult Written(const StepFailure& failure) {
    if (failure) return testing::AssertionFailure() << failure->reason;
    return testing::AssertionSuccess();
}

}  // namespace tunelark::test
