#include "transfers/DownloadQueue.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "download/MultiPartDownloader.h"
#include "download/SafeFileNames.h"

namespace tunelark {
namespace {

// "<name> (n).<ext>": the n-th name of a file whose first name is another download's.
Text NumberedName(const Text& target, int n) {
    const size_t dot = target.rfind('.');  // never a GBK trail byte
    return target.substr(0, dot) + " (" + std::to_string(n) + ")" + target.substr(dot);
}

}  // namespace

// The catalogue names a result's file after its artist (an MV's after its quality) and the
// keyword, so two results may share a name. A name the list holds for another result (a
// finished download whose file is there, or one still open or failed) stays that one's: this
// result is saved as "<name> (2).<ext>", or the next number free. A name held by the same result
// is its own, continued or fetched again as before; a file the list does not know keeps the
// first name's old meaning (it is replaced). Plain addresses keep the name they were given.
Text DownloadQueue::NameOfItsOwn(const DownloadEntry& entry, const PathMap& paths) const {
    if (entry.pageLink.empty() || !HasExtension(entry.target)) return entry.target;
    // A whole list by one singer names every file alike: a batch may number hundreds.
    constexpr int kMostNames = 10'000;
    for (int n = 1; n <= kMostNames; ++n) {
        Text name = n == 1 ? entry.target : NumberedName(entry.target, n);
        const auto listed = store_.FindByTarget(name);
        if (!listed) {
            if (n == 1 || !FileIsThere(name, paths)) return name;
            continue;
        }
        const bool same = listed->pageLink == entry.pageLink && listed->quality == entry.quality;
        const bool vanished = SavedFileGone(*listed, paths);
        if (same || vanished) return name;
    }
    return entry.target;
}

DownloadQueue::DownloadQueue(DownloadStore& store, int32_t maxActive, DownloadHooks hooks,
                             DownloadEvents events, DownloadSettings settings)
    : store_(store),
      hooks_(std::move(hooks)),
      events_(std::move(events)),
      settings_(settings),
      self_(ThisProcess()),
      maxFetching_(std::max(1, maxActive)) {
    for (int32_t i = 0; i < 2 * maxFetching_; ++i) {
        slots_.emplace_back([this](std::stop_token stop) { Slot(stop); });
    }
}

DownloadQueue::~DownloadQueue() {
    StopAll();
    slots_.clear();
}

void DownloadQueue::Changed(std::unique_lock<std::mutex>& lock) {
    ++revision_;
    // Summing costs a pass over the line, which a batch of thousands makes long.
    const auto activity = events_.activity ? std::optional(ActivityLocked()) : std::nullopt;
    lock.unlock();
    changed_.notify_all();
    if (activity) events_.activity(*activity);
}

QueueActivity DownloadQueue::ActivityLocked() const {
    QueueActivity activity;
    for (const auto& [id, item] : items_) {
        if (item.entry.total > 0) {
            activity.done += item.entry.done;
            activity.total += item.entry.total;
        }
    }
    activity.running = running_;
    activity.queued = static_cast<int32_t>(line_.size());
    return activity;
}

void DownloadQueue::Record(const DownloadEntry& entry) {
    writeProblem_.Note(store_.Update(entry));
}

OrFailure<int64_t> DownloadQueue::List(const DownloadEntry& entry, const char* unwritten) {
    const auto added = writeProblem_.Note(store_.Add(entry, self_));
    if (!added) return Failure::Failed(unwritten);
    if (added->elsewhere) {
        return Failure::Failed("another running program is downloading this file");
    }
    return added->id;
}

bool DownloadQueue::Claim(int64_t id) {
    return writeProblem_.Note(store_.Claim(id, self_)).value_or(false);
}

OrFailure<int64_t> DownloadQueue::Add(DownloadEntry entry, ProgressCallback observer,
                                      EntryEnded ended) {
    entry.reason.clear();
    entry.endedMs = 0;
    entry.target = NameOfItsOwn(entry, Paths());
    const OrFailure<int64_t> listed =
        List(entry, "the download list cannot be written, so it was not started");
    if (!std::holds_alternative<int64_t>(listed)) return listed;
    entry.id = std::get<int64_t>(listed);
    {
        std::lock_guard lock(mutex_);
        // Already queued or running here: the new observer joins in.
        if (const auto found = items_.find(entry.id); found != items_.end()) {
            if (observer) found->second.observers.push_back(std::move(observer));
            if (ended) found->second.enders.push_back(std::move(ended));
            return entry.id;
        }
    }
    // The store's Add has written it queued and ours already.
    const int64_t id = entry.id;
    Enqueue(id, std::move(entry), std::move(observer), false, true, std::move(ended));
    return id;
}

OrFailure<int64_t> DownloadQueue::AddFailed(DownloadEntry entry, const std::string& reason) {
    entry.target = NameOfItsOwn(entry, Paths());
    const OrFailure<int64_t> listed = List(entry, "the download list cannot be written");
    if (!std::holds_alternative<int64_t>(listed)) return listed;
    entry.id = std::get<int64_t>(listed);
    std::unique_lock lock(mutex_);
    if (items_.contains(entry.id)) return entry.id;
    lock.unlock();
    entry.state = DownloadState::Failed;
    entry.reason = reason;
    entry.endedMs = NowMillis();
    entry.owner = {};
    Record(entry);
    lock.lock();
    Changed(lock);
    return entry.id;
}

void DownloadQueue::Enqueue(int64_t id, DownloadEntry entry, ProgressCallback observer,
                            bool freshAddress, bool listed, EntryEnded ended) {
    entry.state = DownloadState::Queued;
    entry.owner = self_;
    if (!listed) Record(entry);
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    Item& item = items_[id];
    item.entry = std::move(entry);
    if (observer) item.observers.push_back(std::move(observer));
    if (ended) item.enders.push_back(std::move(ended));
    item.freshAddress = freshAddress;
    line_.insert(id);
    Changed(lock);
}

int32_t DownloadQueue::ContinueOrphans() {
    int32_t count = 0;
    const auto orphans = writeProblem_.Note(store_.ClaimOrphans(self_));
    for (const int64_t id : orphans.value_or(std::vector<int64_t>{})) {
        if (auto entry = store_.Find(id)) {
            Enqueue(id, std::move(*entry), {});
            ++count;
        }
    }
    return count;
}

void DownloadQueue::Slot(std::stop_token stop) {
    while (true) {
        std::unique_lock lock(mutex_);
        const auto canStart = [this] {
            return !stopping_ && !line_.empty() && fetching_ < maxFetching_;
        };
        if (!changed_.wait(lock, stop, canStart)) return;
        const int64_t id = *line_.begin();
        line_.erase(line_.begin());
        Item& item = items_.at(id);
        item.running = true;
        item.fetching = true;
        ++fetching_;
        item.after = After::Nothing;
        item.stop = std::stop_source();
        item.entry.state = DownloadState::Running;
        if (item.entry.startedMs == 0) item.entry.startedMs = NowMillis();
        item.sampledDone = item.entry.done;
        item.sampledAt = Clock::now();
        const bool fresh = std::exchange(item.freshAddress, false);
        const DownloadEntry entry = item.entry;
        const std::vector<ProgressCallback> observers = item.observers;
        const std::stop_token token = item.stop.get_token();
        ++running_;
        Changed(lock);
        Record(entry);
        EndRun(id, Run(id, entry, fresh, observers, token));
    }
}

void DownloadQueue::EndRun(int64_t id, const RunResult& result) {
    DownloadEntry entry;
    After after = After::Nothing;
    std::vector<EntryEnded> enders;
    {
        std::lock_guard lock(mutex_);
        const Item& item = items_.at(id);
        entry = item.entry;
        after = item.after;
        enders = item.enders;
    }
    entry.owner = {};
    if (!result.stopped) {
        entry.state = result.status == kReportDone ? DownloadState::Done : DownloadState::Failed;
        entry.reason = result.reason;
        entry.endedMs = NowMillis();
        if (entry.state == DownloadState::Done) entry.done = entry.total;
    } else if (after == After::Pause) {
        entry.state = DownloadState::Paused;
    }
    // Stopped for the exit, it stays running in the list, for the next start to continue.
    // The list is written and the end told before the queue counts the run as over, so that
    // whoever waits for the queue finds both done.
    if (result.stopped && after == After::Remove) {
        writeProblem_.Note(store_.Remove(id));
        MultiPartDownloader::DiscardKept(entry.target, Paths());
    } else {
        Record(entry);
    }
    if (!result.stopped && events_.ended) {
        events_.ended(
            {id, entry.state == DownloadState::Done, Paths().HostPath(entry.target), entry.reason});
    }
    if (!result.stopped) {
        for (const EntryEnded& ended : enders) ended(entry);
    }
    std::unique_lock lock(mutex_);
    EndFetchLocked(items_.at(id));
    items_.erase(id);
    --running_;
    Changed(lock);
}

void DownloadQueue::EndFetch(int64_t id) {
    std::lock_guard lock(mutex_);
    if (const auto found = items_.find(id); found != items_.end()) EndFetchLocked(found->second);
}

void DownloadQueue::EndFetchLocked(Item& item) {
    if (!std::exchange(item.fetching, false)) return;
    --fetching_;
    changed_.notify_all();
}

bool DownloadQueue::StopRun(int64_t id, After after) {
    std::unique_lock lock(mutex_);
    const auto found = items_.find(id);
    if (found == items_.end()) return false;
    Item& item = found->second;
    if (item.running) {
        item.after = after;
        item.stop.request_stop();
        return true;
    }
    // Waiting in line: it leaves the line at once.
    line_.erase(id);
    DownloadEntry entry = item.entry;
    items_.erase(found);
    entry.owner = {};
    entry.state = DownloadState::Paused;
    Changed(lock);
    if (after == After::Remove) {
        writeProblem_.Note(store_.Remove(id));
        MultiPartDownloader::DiscardKept(entry.target, Paths());
    } else {
        Record(entry);
    }
    return true;
}

bool DownloadQueue::Pause(int64_t id) {
    return StopRun(id, After::Pause);
}

bool DownloadQueue::Continue(int64_t id) {
    const auto entry = store_.Find(id);
    if (!entry || entry->state == DownloadState::Done || entry->state == DownloadState::Failed) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (items_.contains(id)) return false;
    }
    if (!Claim(id)) return false;
    Enqueue(id, *entry, {});
    return true;
}

bool DownloadQueue::Retry(int64_t id) {
    auto entry = store_.Find(id);
    if (!entry) return false;
    {
        std::lock_guard lock(mutex_);
        if (items_.contains(id)) return false;
    }
    if (!Claim(id)) return false;
    entry->reason.clear();
    entry->endedMs = 0;
    // A folder removed since is made again: the user asked for this file once more.
    const std::filesystem::path file = Paths().HostPath(entry->target);
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    Enqueue(id, std::move(*entry), {}, true);
    return true;
}

bool DownloadQueue::Remove(int64_t id) {
    if (StopRun(id, After::Remove)) return true;
    const auto entry = store_.Find(id);
    if (!entry || !Claim(id)) return false;
    // A finished file stays; only what an unfinished download left goes.
    if (entry->state != DownloadState::Done) {
        MultiPartDownloader::DiscardKept(entry->target, Paths());
    }
    const StepFailure failure = store_.Remove(id);
    writeProblem_.Note(failure);
    std::unique_lock lock(mutex_);
    Changed(lock);
    return !failure;
}

void DownloadQueue::WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return line_.empty() && running_ == 0; });
}

bool DownloadQueue::WaitUntilIdleFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return line_.empty() && running_ == 0; });
}

void DownloadQueue::StopAll() {
    std::vector<DownloadEntry> waiting;
    std::unique_lock lock(mutex_);
    stopping_ = true;
    for (const int64_t id : line_) {
        waiting.push_back(items_.at(id).entry);
        items_.erase(id);
    }
    line_.clear();
    for (auto& [id, item] : items_) item.stop.request_stop();
    changed_.wait(lock, [this] { return running_ == 0; });
    lock.unlock();
    // Queued ones stay queued, for whichever program starts next.
    for (DownloadEntry& entry : waiting) {
        entry.owner = {};
        Record(entry);
    }
}

std::map<int64_t, LiveFigures> DownloadQueue::Live() const {
    std::lock_guard lock(mutex_);
    std::map<int64_t, LiveFigures> live;
    for (const auto& [id, item] : items_) {
        live[id] = {item.entry.state, item.entry.done, item.entry.total, item.bytesPerSecond,
                    item.entry.target};
    }
    return live;
}

uint64_t DownloadQueue::Revision() const {
    std::lock_guard lock(mutex_);
    return revision_;
}

}  // namespace tunelark
