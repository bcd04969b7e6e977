/*
 * Runs a worker thread that executes commands on the DownloadQueue and produces list snapshots for
 * another thread. Ask appends a command and bumps a request counter. The loop waits for a request
 * or the period every_, runs the queued commands, and has Look build a snapshot only when
 * something changed. Hand merges it into the single pending snapshot, and Take removes it. The
 * mutex guards commands_, the counters and waiting_; the seen revision, the finished list and the
 * missing set are used only by the worker thread.
 */
#include "app/DownloadListFeed.h"

namespace tunelark {
namespace {

// How often the finished files are looked for while the list stays as it is: a file the user
// deleted reads "文件已不存在" this long after at most.
constexpr std::chrono::seconds kLookEvery{2};

}  // namespace

DownloadListFeed::DownloadListFeed(DownloadQueue& queue, Ready ready,
                                   std::chrono::milliseconds every)
    : queue_(queue),
      ready_(std::move(ready)),
      every_(every),
      thread_([this](std::stop_token stop) { Loop(stop); }) {}

DownloadListFeed::~DownloadListFeed() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

// A null command still counts as a request: it forces a full read, and its number can be matched
// against a snapshot's answered.
uint64_t DownloadListFeed::Ask(Command command) {
    uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        if (command) commands_.push_back(std::move(command));
        number = ++asked_;
    }
    wake_.notify_all();
    return number;
}

DownloadListFeed::Asked DownloadListFeed::Wait(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // Returns on a new request, a stop or after every_; anew is false only when nothing was asked
    // since the last turn.
    wake_.wait_for(lock, stop, every_, [this] { return asked_ != taken_; });
    Asked asked{std::exchange(commands_, {}), asked_, asked_ != taken_};
    taken_ = asked_;
    return asked;
}

void DownloadListFeed::Loop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        Asked asked = Wait(stop);
        for (Command& command : asked.commands) {
            if (stop.stop_requested()) return;
            command(queue_);
        }
        if (stop.stop_requested()) return;
        std::optional<ListSnapshot> snapshot = Look(asked.anew);
        if (!snapshot) continue;
        snapshot->answered = asked.number;
        Hand(std::move(*snapshot));
    }
}

void DownloadListFeed::Hand(ListSnapshot snapshot) {
    {
        std::lock_guard lock(mutex_);
        if (waiting_) {
            ListSnapshot& older = *waiting_;
            // A snapshot without entries only refreshes missing files and paths, so the pending
            // one keeps its entries. The first problem not yet taken is kept.
            if (snapshot.entries) older.entries = std::move(snapshot.entries);
            older.missing = std::move(snapshot.missing);
            older.answered = snapshot.answered;
            older.paths = std::move(snapshot.paths);
            if (!older.problem) older.problem = std::move(snapshot.problem);
            return;
        }
        waiting_ = std::move(snapshot);
    }
    // ready_ runs outside the lock and only when the slot was empty, so the receiver is told once
    // until it calls Take.
    ready_();
}

std::optional<ListSnapshot> DownloadListFeed::Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(waiting_, std::nullopt);
}

std::optional<ListSnapshot> DownloadListFeed::Look(bool forced) {
    DownloadStore& store = queue_.Store();
    // Both before the read: a change while it runs is read again at the next turn.
    const uint64_t revision = queue_.Revision();
    const int64_t version = store.DataVersion();
    ListSnapshot snapshot;
    snapshot.problem = queue_.WriteProblem().TakeToSay();
    const bool changed = forced || revision != seenRevision_ || version != seenVersion_;
    // A saved change of the drive root moves every drive-letter file.
    PathMap paths = queue_.Paths();
    const bool moved = paths.driveRoot != paths_.driveRoot;
    paths_ = std::move(paths);
    if (changed) {
        seenRevision_ = revision;
        seenVersion_ = version;
        snapshot.entries = store.All();
        finished_.clear();
        for (const DownloadEntry& entry : *snapshot.entries) {
            if (entry.state == DownloadState::Done) finished_.emplace_back(entry.id, entry.target);
        }
    }
    const bool missingChanged = LookForMissingFiles(changed || moved);
    if (!changed && !missingChanged && !moved && !snapshot.problem) return std::nullopt;
    snapshot.missing = missing_;
    snapshot.paths = paths_;
    return snapshot;
}

// Whether the finished files that are missing differ from what the last look found.
bool DownloadListFeed::LookForMissingFiles(bool forced) {
    const Clock::time_point now = Clock::now();
    // Example: with kLookEvery at 2s, a turn 1.5s after the last look skips the file checks unless
    // the list changed or the drive root moved.
    if (!forced && now - lookedAt_ < kLookEvery) return false;
    lookedAt_ = now;
    std::unordered_set<int64_t> missing;
    for (const auto& [id, target] : finished_) {
        if (!FileIsThere(target, paths_)) missing.insert(id);
    }
    if (missing == missing_) return false;
    missing_ = std::move(missing);
    return true;
}

}  // namespace tunelark
