#include "download/AddressRenewal.h"

#include <system_error>

#include "download/DownloadJob.h"
#include "download/LengthProbe.h"
#include "platform/Stop.h"

namespace tunelark {
namespace {

// Restarts from fresh addresses of other versions before the job fails: a server whose every
// fresh address leads to yet another version would otherwise never let it end.
constexpr int32_t kMostStartsOver = 3;

}  // namespace

AddressRenewal::AddressRenewal(std::string address, FreshAddress fresh, StartOverJob startOver,
                               int32_t round, Validators kept, int64_t total,
                               const DownloadSettings& settings, const StopSwitch& halt)
    : fresh_(std::move(fresh)),
      startOver_(std::move(startOver)),
      round_(round),
      kept_(std::move(kept)),
      total_(total),
      settings_(settings),
      halt_(halt),
      address_(std::move(address)) {}

std::string AddressRenewal::Address() const {
    std::lock_guard lock(mutex_);
    return address_;
}

uint64_t AddressRenewal::Generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

bool AddressRenewal::Renew(uint64_t seen, const FetchOutcome& outcome,
                           const std::function<bool(RenewalEnd)>& settle) {
    Lock lock(mutex_);
    if (!WaitFor(lock, [this] { return !renewing_; })) return false;
    if (generation_ != seen) return true;
    const int32_t inARow = inARow_.load();
    if (!fresh_ || inARow >= kMostRenewalsInARow) {
        lock.unlock();
        const std::string tried =
            inARow > 0 ? " after " + std::to_string(inARow) + " fresh addresses" : "";
        RenewalEnd dead;
        dead.failure = Failure::Failed("the address is dead (" + outcome.reason + ")" + tried);
        return settle(std::move(dead));
    }
    renewing_ = true;
    lock.unlock();
    const bool renewed = settle(Attempts(outcome, ++inARow_));
    lock.lock();
    renewing_ = false;
    lock.unlock();
    changed_.notify_all();
    return renewed;
}

// Asks for fresh addresses, with the back-off between, until one leads to the file, another
// version turns up, or the renewals in a row reach their bound.
RenewalEnd AddressRenewal::Attempts(const FetchOutcome& outcome, int32_t attempt) {
    RenewalEnd end;
    for (;;) {
        if (attempt > 1 && !PauseBefore(attempt - 1)) end.failure = Failure::Cancelled();
        std::optional<Text> fresh;
        if (!end.failure) fresh = Ask();
        if (!end.failure && !fresh) end.failure = Failure::Cancelled();
        if (!end.failure && fresh->empty()) {
            end.failure = Failure::Failed("the address is dead (" + outcome.reason +
                                          ") and no fresh one was found");
        }
        int32_t status = 0;
        if (!end.failure) end.failure = Check(*fresh, status, end);
        if (!end.failure || !AddressExpired(status) || attempt >= kMostRenewalsInARow) break;
        attempt = ++inARow_;
        end.failure.reset();
    }
    if (end.failure && end.failure->kind == FailureKind::Failed && attempt >= kMostRenewalsInARow) {
        end.failure->reason += " (after " + std::to_string(attempt) + " fresh addresses)";
    }
    return end;
}

// Runs the callback on a thread of its own and waits for its answer or a halt, whichever comes
// first: a halt leaves the callback to end on its own (its scope is asked to stop). nullopt
// when halted.
std::optional<Text> AddressRenewal::Ask() {
    std::jthread previous;
    {
        std::lock_guard lock(mutex_);
        answer_.reset();
        previous = std::move(asking_);  // it gave its answer already
    }
    previous = std::jthread();
    std::jthread asking;
    try {
        asking = std::jthread([this, stop = halt_.Token()] {
            StopScope scope(stop);
            Text answer = fresh_();
            {
                std::lock_guard lock(mutex_);
                answer_ = std::move(answer);
            }
            changed_.notify_all();
        });
    } catch (const std::system_error&) {
        return Text();
    }
    Lock lock(mutex_);
    asking_ = std::move(asking);
    if (!WaitFor(lock, [this] { return answer_.has_value(); })) return std::nullopt;
    return std::exchange(answer_, std::nullopt);
}

// Takes the fresh address when it leads to the same file. Kept bytes of another version cannot
// be continued: the job starts over from the fresh address, or, where it cannot, fails (and
// drops them so that the next start begins anew).
StepFailure AddressRenewal::Check(const Text& fresh, int32_t& status, RenewalEnd& end) {
    LengthProbeResult probe;
    {
        StopScope scope(halt_.Token());
        probe = ProbeLength(fresh, settings_, {kept_, 0, 0});
    }
    status = probe.status;
    if (probe.failure) return probe.failure;
    const bool otherVersion =
        kept_.TagDiffers(probe.validators) || kept_.DateDiffers(probe.validators);
    if (probe.length != total_ || otherVersion || (!kept_.Empty() && !probe.unchanged)) {
        end.otherVersion = true;
        if (startOver_ && round_ < kMostStartsOver) {
            end.startOver = fresh;
            return std::nullopt;
        }
        return Failure::Failed(
            "the fresh address leads to another version of the file; run the download again to "
            "start it over");
    }
    std::lock_guard lock(mutex_);
    address_ = probe.partAddress;
    ++generation_;
    return std::nullopt;
}

OrFailure<std::unique_ptr<DownloadJob>> AddressRenewal::StartOver(const Text& address,
                                                                  const std::stop_token& stop) {
    if (stop.stop_requested()) return Failure::Cancelled();
    StopScope scope(stop);
    return startOver_(address, round_ + 1);
}

// A halt that is lifted again before the waiter looks (stop, then run) is no halt to it.
bool AddressRenewal::WaitFor(Lock& lock, const std::function<bool()>& ready) {
    for (;;) {
        changed_.wait(lock, halt_.Token(), ready);
        if (halt_.Token().stop_requested()) return false;
        if (ready()) return true;
    }
}

bool AddressRenewal::PauseBefore(int32_t attempt) {
    const auto until = std::chrono::steady_clock::now() + RetryPause(settings_, attempt);
    Lock lock(mutex_);
    while (!halt_.Token().stop_requested() && std::chrono::steady_clock::now() < until) {
        changed_.wait_until(lock, halt_.Token(), until,
                            [this] { return halt_.Token().stop_requested(); });
    }
    return !halt_.Token().stop_requested();
}

}  // namespace tunelark
