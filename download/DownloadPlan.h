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
// the new end. Each owner tells the plan what its request does (asked, took bytes, wrote them),
// which is how the plan knows the runs' rates and what a new request waits for its first byte.
// The caller guards it with its lock.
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
    // of about equal size where the missing parts allow. `openingWait` is how long the header
    // block took of a reply that the first run reads on (zero when it makes its own request):
    // a file fetched whole may give that run a head start (HeadStart).
    DownloadPlan(int64_t total, int64_t partSize, const std::vector<bool>& done, int32_t workers,
                 Clock::duration openingWait = Clock::duration::zero());

    // Parts the first run gets beyond an equal share: one when its reply already flows while
    // each other run waits at least a round trip for its first byte, that wait was long
    // (`openingWait`) and the runs are long enough that a part is a small share of them.
    [[nodiscard]] static int32_t HeadStart(int64_t parts, int32_t workers,
                                           Clock::duration openingWait);

    [[nodiscard]] int32_t RunCount() const { return static_cast<int32_t>(runs_.size()); }
    [[nodiscard]] const Run& At(int32_t run) const { return runs_[static_cast<size_t>(run)]; }
    [[nodiscard]] bool Finished(int32_t run) const { return At(run).written >= At(run).end; }

    // The runs the workers begin with, one each: owned from now on. How many there are.
    int32_t Begin(int32_t workers);
    // The owner of `run` sent a request for the rest of it at `now`.
    void Asked(int32_t run, Clock::time_point now);
    // The owner of `run` is about to write `size` bytes from `offset`, arrived at `now`: how many
    // of them belong to the run (a split may have moved its end). They are its owner's from now
    // on, so that a split never cuts below them.
    [[nodiscard]] int64_t Took(int32_t run, int64_t offset, int64_t size, Clock::time_point now);
    // The owner of `run` wrote its bytes up to `end`.
    void Wrote(int32_t run, int64_t end) { runs_[static_cast<size_t>(run)].written = end; }

    // Gives a worker without a run its next one (owned from now on): a run nobody owns, else
    // the back half of the run with the most parts to go counting the part its owner is in
    // (two or more), when a new request (waiting for its first byte as long as any so far)
    // would finish it before the owner at its present rate; kNotYet when not; kNothing when no
    // run has two parts to go.
    [[nodiscard]] int32_t Next(Clock::time_point now);

    // The end of the part in which a byte offset lies (one past its last byte).
    [[nodiscard]] int64_t PartEndAfter(int64_t offset) const;

private:
    [[nodiscard]] bool WorthTakingOver(const Run& victim, int64_t split,
                                       Clock::time_point now) const;
    void AddRuns(int64_t first, int64_t end, int32_t count, int32_t firstExtra);

    const int64_t total_;
    const int64_t partSize_;
    std::vector<Run> runs_;
    // The longest wait of a request for its first byte so far (a new connection's handshake and
    // the request's round trip): what taking over part of a run costs before data flows.
    Clock::duration firstByteWait_{};
};

}  // namespace tunelark
