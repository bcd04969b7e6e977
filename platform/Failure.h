#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tunelark {

// The failure reason of a step that a stop request cut short.
inline constexpr char kCancelledReason[] = "cancelled";

// Why a step did not happen, in words for the user, sorted by what its caller does next.
enum class FailureKind {
    Cancelled,  // a stop request cut it short: the caller is going away, nothing more starts
    Failed,     // no retry mends it: the caller gives up with the reason
};

struct Failure {
    FailureKind kind = FailureKind::Failed;
    std::string reason;

    [[nodiscard]] static Failure Failed(std::string reason) {
        return {FailureKind::Failed, std::move(reason)};
    }
    [[nodiscard]] static Failure Cancelled() { return {FailureKind::Cancelled, kCancelledReason}; }
};

// What a step that brings nothing back gives: nothing when it happened.
using StepFailure = std::optional<Failure>;
// What a step that makes something gives: the thing, or why not.
template <typename Value>
using OrFailure = std::variant<Value, Failure>;

}  // namespace tunelark
