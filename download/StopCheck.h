#pragma once

#include <atomic>
#include <mutex>
#include <stop_token>

namespace tunelark {

class StopFlag;

// What the transfer loops of a job poll while they wait for the network: whether the job was
// stopped or failed. Cheap to copy and to ask; valid while its flag lives.
class StopCheck final {
public:
    StopCheck() = default;
    explicit StopCheck(const StopFlag& flag) : flag_(&flag) {}
    [[nodiscard]] bool Requested() const;

private:
    const StopFlag* flag_ = nullptr;
};

// The one stop signal of a job: raised when the job is stopped or failed, lowered when it is
// set running again. Threads that run code which knows only CancelScope (a caller's callback,
// a probe) take its token, which a raise asks to stop.
class StopFlag final {
public:
    void Set(bool raised) {
        std::lock_guard lock(mutex_);
        if (raised == raised_.load()) return;
        raised_ = raised;
        if (raised) {
            source_.request_stop();
        } else {
            source_ = std::stop_source();
        }
    }
    [[nodiscard]] bool Raised() const { return raised_.load(); }
    [[nodiscard]] StopCheck Check() const { return StopCheck(*this); }
    [[nodiscard]] std::stop_token Token() const {
        std::lock_guard lock(mutex_);
        return source_.get_token();
    }

private:
    mutable std::mutex mutex_;
    std::atomic<bool> raised_{false};
    std::stop_source source_;
};

inline bool StopCheck::Requested() const {
    return flag_ && flag_->Raised();
}

}  // namespace tunelark
