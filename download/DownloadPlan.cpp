#include "download/DownloadPlan.h"

#include <algorithm>

namespace tunelark {
namespace {

struct Stretch {
    int64_t firstPart = 0;
    int64_t parts = 0;
};

// The stretches of consecutive parts not done.
std::vector<Stretch> MissingStretches(int64_t partCount, const std::vector<bool>& done) {
    std::vector<Stretch> stretches;
    for (int64_t part = 0; part < partCount; ++part) {
        if (part < static_cast<int64_t>(done.size()) && done[static_cast<size_t>(part)]) continue;
        if (!stretches.empty() && stretches.back().firstPart + stretches.back().parts == part) {
            ++stretches.back().parts;
        } else {
            stretches.push_back({part, 1});
        }
    }
    return stretches;
}

// The opening reply's header wait from which its head start over the other runs is worth a
// part (on a loopback or a LAN path it is worth far less and the runs stay equal).
constexpr std::chrono::milliseconds kHeadStartWorthAPart{10};

}  // namespace

DownloadPlan::DownloadPlan(int64_t total, int64_t partSize, const std::vector<bool>& done,
                           int32_t workers, Clock::duration openingWait)
    : total_(total), partSize_(partSize) {
    const int64_t partCount = (total + partSize - 1) / partSize;
    const std::vector<Stretch> stretches = MissingStretches(partCount, done);
    if (stretches.empty()) return;
    // Kept parts: the first run starts wherever the first gap does, and its reply with the rest.
    const bool whole = std::find(done.begin(), done.end(), true) == done.end();
    const int32_t firstExtra = whole ? HeadStart(partCount, workers, openingWait) : 0;
    // Runs per stretch in proportion to its parts (one at least), as far as the workers go.
    int64_t missing = 0;
    for (const Stretch& stretch : stretches) missing += stretch.parts;
    const auto spare = std::max<int64_t>(0, workers - static_cast<int64_t>(stretches.size()));
    for (const Stretch& stretch : stretches) {
        const int64_t share = std::min(stretch.parts, 1 + spare * stretch.parts / missing);
        AddRuns(stretch.firstPart, stretch.firstPart + stretch.parts, static_cast<int32_t>(share),
                stretches.size() == 1 ? firstExtra : 0);
    }
}

// The opening reply, read on as the first run, flows from the start, while every other run
// waits at least its request's round trip first (half what the opening's header block took, on
// a connection opened meanwhile; the whole of it on a new one): with runs of equal size the
// first would end that much earlier and its connection stand idle. What it receives meanwhile
// is the path's rate times that wait, which on the paths where the wait is long is about a
// part; the rate is not known yet, so one part it is.
int32_t DownloadPlan::HeadStart(int64_t parts, int32_t workers, Clock::duration openingWait) {
    const bool longRuns = workers > 1 && parts >= 4 * int64_t{workers};
    return longRuns && openingWait >= kHeadStartWorthAPart ? 1 : 0;
}

// `count` runs of about equal size on part boundaries over parts [first, end); with
// `firstExtra`, the first run has that many parts more, taken from the next runs.
void DownloadPlan::AddRuns(int64_t first, int64_t end, int32_t count, int32_t firstExtra) {
    const int64_t parts = end - first;
    for (int32_t i = 0; i < count; ++i) {
        const auto bound = [&](int32_t at) {
            const int64_t extra = at == 0 || at == count || count == 1
                                      ? 0
                                      : int64_t{firstExtra} * (count - at) / (count - 1);
            return std::min(total_, (first + parts * at / count + extra) * partSize_);
        };
        const int64_t from = bound(i);
        runs_.push_back({from, from, bound(i + 1)});
    }
}

int64_t DownloadPlan::PartEndAfter(int64_t offset) const {
    return (offset / partSize_ + 1) * partSize_;
}

int32_t DownloadPlan::Begin(int32_t workers) {
    const int32_t first = std::min(RunCount(), workers);
    for (int32_t run = 0; run < first; ++run) runs_[static_cast<size_t>(run)].owned = true;
    return first;
}

void DownloadPlan::Asked(int32_t run, Clock::time_point now) {
    Run& state = runs_[static_cast<size_t>(run)];
    state.asked = now;
    state.flowing = false;
}

int64_t DownloadPlan::Took(int32_t run, int64_t offset, int64_t size, Clock::time_point now) {
    Run& state = runs_[static_cast<size_t>(run)];
    const int64_t take = std::clamp<int64_t>(state.end - offset, 0, size);
    state.claimed = offset + take;
    if (!state.flowing) {
        state.flowing = true;
        state.flowSince = now;
        state.flowFrom = offset;
        firstByteWait_ = std::max(firstByteWait_, now - state.asked);
    }
    return take;
}

int32_t DownloadPlan::Next(Clock::time_point now) {
    for (size_t i = 0; i < runs_.size(); ++i) {
        if (!runs_[i].owned && runs_[i].written < runs_[i].end) {
            runs_[i].owned = true;
            return static_cast<int32_t>(i);
        }
    }
    int32_t largest = kNothing;
    int64_t largestParts = 1;
    for (size_t i = 0; i < runs_.size(); ++i) {
        const Run& run = runs_[i];
        const int64_t partsToGo = (run.end + partSize_ - 1) / partSize_ - run.claimed / partSize_;
        if (run.claimed < run.end && partsToGo > largestParts) {
            largest = static_cast<int32_t>(i);
            largestParts = partsToGo;
        }
    }
    if (largest < 0) return kNothing;
    Run& victim = runs_[static_cast<size_t>(largest)];
    const int64_t whole = largestParts - 1;  // parts after the one the owner is in
    const int64_t split = PartEndAfter(victim.claimed) + (whole / 2) * partSize_;
    if (!WorthTakingOver(victim, split, now)) return kNotYet;
    const int64_t end = victim.end;
    victim.end = split;  // before the vector may move its elements
    runs_.push_back({split, split, end, true});
    return static_cast<int32_t>(runs_.size() - 1);
}

// Whether a new request for the back half, from `split` on, would end before the owner gets
// there at its present rate. A run whose bytes do not flow yet is always worth it; one that
// flows as fast as a new request would is not, when the new request's wait for its first byte
// costs more than the owner needs for the bytes before `split`.
bool DownloadPlan::WorthTakingOver(const Run& victim, int64_t split, Clock::time_point now) const {
    if (!victim.flowing) return true;
    const double seconds = std::chrono::duration<double>(now - victim.flowSince).count();
    const auto flowed = static_cast<double>(victim.claimed - victim.flowFrom);
    if (seconds <= 0 || flowed <= 0) return true;
    const double rate = flowed / seconds;
    const double ownerLeft = static_cast<double>(victim.end - victim.claimed) / rate;
    const double takerNeeds = std::chrono::duration<double>(firstByteWait_).count() +
                              static_cast<double>(victim.end - split) / rate;
    return takerNeeds < ownerLeft;
}

}  // namespace tunelark
