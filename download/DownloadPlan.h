#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace tunelark {

// Which bytes each worker of a job asks for, as data: no thread, socket or file. The file is
// counted in parts; the bytes still wanted are fetched in runs, a run being a stretch of whole
// parts asked for with one ranged GET and read on one connection to its end. The plan starts
// with the runs its workers begin with; a worker whose run is done takes the next run nobody
// owns, or else the back half of the run with the most parts to go, whose owner then stops at
// the new end. The caller guards it with its lock.
class DownloadPlan final {
public:
    using Clock = std::chrono::steady_clock;
    // Bytes [written, end) of a run are still to come; its owner has taken the bytes up to
    // `claimed` (at or past `written`) for the write under way, so a split never cuts below.
    struct Run {
        int64_t written = 0;
        int64_t claimed = 0;
        int64_t end = 0;
        bool owned = false;
        // The owner's current request: when it was sent, and once its bytes flow, from when
        // and from which byte (its rate so far).
        Clock::time_point asked{};
        bool flowing = false;
        Clock::time_point flowSince{};
        int64_t flowFrom = 0;
    };
    // What Next gives when there is a run but its owner would still get there first.
    static constexpr int32_t kNotYet = -2;
    // What Next gives when nothing is left to take.
    static constexpr int32_t kNothing = -1;

    // The runs for the parts not yet `done` (all of them when `done` is empty): `workers` runs
    // of about equal size where the missing parts allow, the first `firstExtra` parts longer
    // when the file is fetched whole (its first run starts with a head start).
    DownloadPlan(int64_t total, int64_t partSize, const std::vector<bool>& done, int32_t workers,
                 int32_t firstExtra);

    [[nodiscard]] int32_t RunCount() const { return static_cast<int32_t>(runs_.size()); }
    [[nodiscard]] Run& At(int32_t run) { return runs_[static_cast<size_t>(run)]; }
    [[nodiscard]] const Run& At(int32_t run) const { return runs_[static_cast<size_t>(run)]; }

    // Gives a worker without a run its next one (owned from now on): a run nobody owns, else
    // the back half of the run with the most parts to go counting the part its owner is in
    // (two or more), when a new request (waiting `firstByteWait` for its first byte) would
    // finish it before the owner at its present rate; kNotYet when not; kNothing when no run
    // has two parts to go.
    [[nodiscard]] int32_t Next(Clock::time_point now, Clock::duration firstByteWait);

    // The end of the part in which a byte offset lies (one past its last byte).
    [[nodiscard]] int64_t PartEndAfter(int64_t offset) const;

private:
    [[nodiscard]] bool WorthTakingOver(const Run& victim, int64_t split, Clock::time_point now,
                                       Clock::duration firstByteWait) const;
    void AddRuns(int64_t first, int64_t end, int32_t count, int32_t firstExtra);

    const int64_t total_;
    const int64_t partSize_;
    std::vector<Run> runs_;
};

}  // namespace tunelark
