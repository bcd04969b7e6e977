#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "transfers/DownloadQueue.h"

namespace tunelark {

// What the page "下载管理" is handed of the list, read on the feed's thread.
struct ListSnapshot {
    // Every entry, newest first; none when the list is as the last snapshot had it.
    std::optional<std::vector<DownloadEntry>> entries;
    // The finished entries whose file is not there (any more).
    std::unordered_set<int64_t> missing;
    // The last request (a read or a command) whose outcome this includes.
    uint64_t answered = 0;
    // A list write that failed since the last snapshot, to be said: the first of the run only.
    StepFailure problem;
    // Where the entries' drive-letter files are, as the queue said when they were looked for.
    PathMap paths;
};

// Reads the download list for the page and runs the page's commands, in the order asked, on a
// thread of its own: a call into the list may wait seconds for another program's write lock (a
// backup, a database browser) or for the queue's writes waiting on it, and a stat of a saved
// file may hang on a dead network share; the GUI thread must never wait for either. Each turn
// (at least every `every`) it reads the list again when the queue or another program changed
// it and looks whether the finished files are still there (at most every few seconds unless
// the list changed). What differs waits for the page in one snapshot, newer news merged into it
// while the page has not taken it, so a page that falls behind takes the latest list once.
class DownloadListFeed final {
public:
    // Told on the feed's thread when a snapshot waits where there was none.
    using Ready = std::function<void()>;
    using Command = std::function<void(DownloadQueue&)>;

    DownloadListFeed(DownloadQueue& queue, Ready ready, std::chrono::milliseconds every);
    // Waits for the command or the read under way.
    ~DownloadListFeed();
    DownloadListFeed(const DownloadListFeed&) = delete;
    DownloadListFeed& operator=(const DownloadListFeed&) = delete;

    // A read of the whole list, soon; the request's number (the first read, made at once, is 1).
    uint64_t Refresh() { return Ask({}); }
    // Runs `command` on the feed's thread, then reads the list; the request's number.
    uint64_t Run(Command command) { return Ask(std::move(command)); }
    // What waits for the page, if anything; from any thread, under a lock no list call holds.
    [[nodiscard]] std::optional<ListSnapshot> Take();

private:
    using Clock = std::chrono::steady_clock;
    struct Asked {
        std::vector<Command> commands;
        uint64_t number = 0;
        bool anew = false;  // a request came since the last turn
    };

    uint64_t Ask(Command command);
    void Loop(std::stop_token stop);
    [[nodiscard]] Asked Wait(std::stop_token stop);
    // What to hand on after the requests' commands ran; nothing when nothing changed.
    [[nodiscard]] std::optional<ListSnapshot> Look(bool forced);
    [[nodiscard]] bool LookForMissingFiles(bool forced);
    void Hand(ListSnapshot snapshot);

    DownloadQueue& queue_;
    const Ready ready_;
    const std::chrono::milliseconds every_;

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::vector<Command> commands_;
    uint64_t asked_ = 1;  // the first read
    uint64_t taken_ = 0;
    std::optional<ListSnapshot> waiting_;  // for the page

    // The feed thread's own.
    uint64_t seenRevision_ = 0;
    int64_t seenVersion_ = -1;
    std::vector<std::pair<int64_t, Text>> finished_;  // id and file of each finished entry
    std::unordered_set<int64_t> missing_;
    PathMap paths_;
    Clock::time_point lookedAt_{};

    std::jthread thread_;  // last: it uses everything above
};

}  // namespace tunelark
