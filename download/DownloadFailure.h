#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tunelark {

// The failure reason of a probe, or of a start, that a stop request cut short.
inline constexpr char kCancelledReason[] = "cancelled";

// Why a step of a download did not happen, sorted by what its caller does next (as FetchEnd
// sorts the end of a transfer).
enum class FailureKind {
    Cancelled,  // a stop request cut it short: the caller is going away, nothing more starts
    Failed,     // no retry mends it: the start or the job fails with the reason
};

struct DownloadFailure {
    FailureKind kind = FailureKind::Failed;
    std::string reason;

    [[nodiscard]] static DownloadFailure Failed(std::string reason) {
        return {FailureKind::Failed, std::move(reason)};
    }
    [[nodiscard]] static DownloadFailure Cancelled() {
        return {FailureKind::Cancelled, kCancelledReason};
    }
};

// What a step that brings nothing back gives: nothing when it happened.
using StepFailure = std::optional<DownloadFailure>;
// What a step that makes something gives: the thing, or why not.
template <typename Value>
using OrFailure = std::variant<Value, DownloadFailure>;

}  // namespace tunelark
