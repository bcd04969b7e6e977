#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "download/DownloadTerms.h"
#include "download/PartRecord.h"
#include "download/RangeFetch.h"
#include "platform/Failure.h"
#include "platform/Stop.h"
#include "text/Text.h"

namespace tunelark {

class DownloadJob;

// Makes the job that takes over, under the same number and onto the same target, when a fresh
// address leads to another version of the file: a new start from `address` that keeps nothing.
// `round` counts the restarts so far. The job, or why it did not start.
using StartOverJob =
    std::function<OrFailure<std::unique_ptr<DownloadJob>>(const Text& address, int32_t round)>;

// What one renewal came to, for the job to settle.
struct RenewalEnd {
    // Failed: the job fails with it; Cancelled: the job was stopped meanwhile. None: a fresh
    // address of the same file is in place, or the job starts over from `startOver`.
    StepFailure failure;
    // The fresh address leads to another version of the file: the kept bytes are of no use.
    bool otherVersion = false;
    Text startOver;  // with otherVersion and no failure
};

// The address a job's ranges go to, and its renewal when it no longer leads to the file (signed
// addresses expire): the caller's callback, asked on a thread of its own that a halt of the job
// abandons (its StopScope is asked to end; the destructor joins it), once for all the workers
// that met the expiry together and at most kMostRenewalsInARow times in a row, with the back-off
// between; then the check that the fresh address leads to the same file (same length, and the
// same validators where both replies carry them). Its lock is a leaf under the job's; its waits
// wake on their condition or on the job's halt.
class AddressRenewal final {
public:
    // `halt` is the job's stop flag; `kept`, the validators of the file the job writes.
    AddressRenewal(std::string address, FreshAddress fresh, StartOverJob startOver, int32_t round,
                   Validators kept, int64_t total, const DownloadSettings& settings,
                   const StopSwitch& halt);
    AddressRenewal(const AddressRenewal&) = delete;
    AddressRenewal& operator=(const AddressRenewal&) = delete;

    [[nodiscard]] std::string Address() const;
    // Counts the renewals: a request that saw one generation and met an expiry renews it, unless
    // another worker renewed it meanwhile.
    [[nodiscard]] uint64_t Generation() const;
    // A byte came from the address: it works, and the renewals in a row count from nothing.
    void Works() { inARow_.store(0, std::memory_order_relaxed); }

    // After a request with the address of generation `seen` met `outcome` (401, 403, 404,
    // 410): true when a fresh address of the same file is in place (perhaps found by another
    // worker meanwhile), false when the job ends. `settle` hands the job what this renewal came
    // to, before a worker that waits for it looks again, and its answer is returned.
    [[nodiscard]] bool Renew(uint64_t seen, const FetchOutcome& outcome,
                             const std::function<bool(RenewalEnd)>& settle);

    // The job that takes over from `address`, made inside a StopScope of `stop`.
    [[nodiscard]] OrFailure<std::unique_ptr<DownloadJob>> StartOver(const Text& address,
                                                                    const std::stop_token& stop);

private:
    using Lock = std::unique_lock<std::mutex>;
    [[nodiscard]] RenewalEnd Attempts(const FetchOutcome& outcome, int32_t attempt);
    [[nodiscard]] std::optional<Text> Ask();
    [[nodiscard]] StepFailure Check(const Text& fresh, int32_t& status, RenewalEnd& end);
    // Waits for `ready` or the job's halt; false when halted.
    [[nodiscard]] bool WaitFor(Lock& lock, const std::function<bool()>& ready);
    [[nodiscard]] bool PauseBefore(int32_t attempt);

    const FreshAddress fresh_;
    const StartOverJob startOver_;
    const int32_t round_;
    const Validators kept_;
    const int64_t total_;
    const DownloadSettings settings_;
    const StopSwitch& halt_;

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::string address_;
    uint64_t generation_ = 0;
    bool renewing_ = false;
    std::atomic<int32_t> inARow_{0};
    std::optional<Text> answer_;
    std::jthread asking_;  // the callback's thread; joined by the next renewal or at the end
};

}  // namespace tunelark
