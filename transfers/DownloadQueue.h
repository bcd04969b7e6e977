#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "download/BeforeCommit.h"
#include "download/ConnectionShelf.h"
#include "download/DownloadTerms.h"
#include "platform/Failure.h"
#include "transfers/DownloadEntry.h"
#include "transfers/DownloadStore.h"
#include "transfers/ListWriteProblem.h"

namespace tunelark {

// What the check before the rename found of a complete file, kept in the list.
struct CheckedFile {
    Text target;  // the name it takes instead of the planned one (a system path); "" for none
    MediaFormat format;
    std::optional<double> gainDb;
    std::string notes;  // UTF-8
};

// What the queue asks of the catalogue, which it knows nothing of. All run on a queue thread.
struct DownloadHooks {
    // The proxy for a download about to start, so that a saved change reaches the next one;
    // when empty, the DownloadSettings' own.
    std::function<ProxySettings()> proxy;
    // Where drive-letter targets live for what the queue does next (a download about to start,
    // a removal), likewise; when empty, the DownloadSettings' own.
    std::function<PathMap()> paths;
    // A fresh address for a song or an MV (its page link resolved again); "" when there is none.
    // May wait on the network; a stop of the download reaches it through CurrentStop().
    std::function<Text(const DownloadEntry&)> freshAddress;
    // May refuse the reply that begins the file from its Content-Type and first bytes.
    std::function<StepFailure(DownloadKind kind, std::string_view contentType,
                              std::string_view firstBytes, int64_t total)>
        screenReply;
    // Runs on the complete file before it takes its name (the check and the tags), with the
    // job's stop; what it finds goes into `found`. May be empty.
    std::function<CommitStep(const DownloadEntry& entry, const std::filesystem::path& file,
                             std::stop_token stop, CheckedFile& found)>
        beforeCommit;
};

// A download that ended, for the desktop's notices.
struct DownloadEnded {
    int64_t id = 0;
    bool ok = false;
    std::filesystem::path file;
    std::string reason;  // why it failed, UTF-8; "" when ok
};

// All that this process downloads, for a launcher's progress: bytes of the running and queued
// downloads whose length is known, and how many run and wait.
struct QueueActivity {
    int64_t done = 0;
    int64_t total = 0;
    int32_t running = 0;
    int32_t queued = 0;
};

// Told from the queue's threads, never under its lock; each must return quickly.
struct DownloadEvents {
    // A job has begun: anew, or continuing the bytes an earlier run kept.
    std::function<void(int64_t id, const std::filesystem::path& file, const JobBeginning&)> began;
    std::function<void(const DownloadEnded&)> ended;
    // At every start and end, and about once a second while downloads run.
    std::function<void(const QueueActivity&)> activity;
};

// What the views show of an entry this process runs: the list's figures, up to the moment.
struct LiveFigures {
    DownloadState state = DownloadState::Queued;
    int64_t done = 0;
    int64_t total = 0;
    double bytesPerSecond = 0;
    Text target;
};

// Told of an entry's end (done or failed; not a stop or a pause) once the list holds it, with
// what the list holds: the name the file took and what its check measured.
using EntryEnded = std::function<void(const DownloadEntry&)>;

// Runs the list's downloads, at most maxActive fetching at once; the others wait as queued and
// start in the order they were added. A download whose bytes are all in is checked and saved
// on its slot while the next one already fetches: twice maxActive slots, of which at most
// maxActive fetch, so that the check (tens of milliseconds of CPU for a song) never leaves a
// connection idle. Each download is written to the store as
// it changes state, and its progress at most about once a second. Destroying the queue (the
// program closing) stops what runs and leaves it running or queued in the list, with its
// temporary file, so that the next start continues it. A write to the list that fails is kept
// in WriteProblem() for its caller to say; what runs goes on.
class DownloadQueue final {
public:
    DownloadQueue(DownloadStore& store, int32_t maxActive, DownloadHooks hooks = {},
                  DownloadEvents events = {}, DownloadSettings settings = {});
    ~DownloadQueue();
    DownloadQueue(const DownloadQueue&) = delete;
    DownloadQueue& operator=(const DownloadQueue&) = delete;

    // Lists a download and puts it in line. `observer`, when given, is also told its job's
    // reports (a failure report when it cannot start). A result's file whose name the list holds
    // for another result is saved as "<name> (2).<ext>" (or the next number free). The entry's
    // id, or why it was not listed: another running program fetches the same file, or the entry
    // cannot be written even in memory. `ended`, when given, is told how this run of it ends.
    [[nodiscard]] OrFailure<int64_t> Add(DownloadEntry entry, ProgressCallback observer = {},
                                         EntryEnded ended = {});
    // Lists a download that could not start (no address was found for it) as failed with
    // `reason`, so that the list shows it and 重试 can try again; one this process runs already
    // is left running. The entry's id, or why it was not listed.
    OrFailure<int64_t> AddFailed(DownloadEntry entry, const std::string& reason);
    // Takes over the list's queued and running downloads that no running program has (left by
    // a closed or killed one) and puts them in line, oldest first; how many.
    int32_t ContinueOrphans();

    // The list page's commands; false when the entry is not this process's to change.
    bool Pause(int64_t id);     // a queued or running one: paused, its bytes kept
    bool Continue(int64_t id);  // a paused one: in line again
    bool Retry(int64_t id);     // any but a running one: in line again, with a fresh address
    bool Remove(int64_t id);    // off the list; an unfinished one's temporary file goes too

    // Blocks until nothing is queued or running (for the terminal); the timed one says whether
    // that came before `limit`.
    void WaitUntilIdle();
    [[nodiscard]] bool WaitUntilIdleFor(std::chrono::milliseconds limit);
    // Stops every running download and empties the line; what ran or waited stays so in the
    // list for the next start. Nothing starts afterwards.
    void StopAll();

    // The figures of the entries this process has queued, runs or has just ended, by id.
    [[nodiscard]] std::map<int64_t, LiveFigures> Live() const;
    // Changes whenever an entry is added, removed or changes state.
    [[nodiscard]] uint64_t Revision() const;
    [[nodiscard]] DownloadStore& Store() { return store_; }
    // Where the list's drive-letter targets live now: the hooks' answer, else the settings'.
    [[nodiscard]] PathMap Paths() const;
    // The queue's first failed list write, and the place for its callers' own.
    [[nodiscard]] ListWriteProblem& WriteProblem() { return writeProblem_; }

private:
    using Clock = std::chrono::steady_clock;
    enum class After { Nothing, Pause, Remove, Requeue };
    struct Item {
        DownloadEntry entry;
        std::vector<ProgressCallback> observers;
        std::vector<EntryEnded> enders;
        bool running = false;
        bool fetching = false;      // running, and not yet at the step before the commit
        bool freshAddress = false;  // resolve before the next start
        After after = After::Nothing;
        std::stop_source stop;
        int64_t sampledDone = 0;
        Clock::time_point sampledAt{};
        double bytesPerSecond = 0;
    };
    // The name `entry` is saved under: its target, or a numbered one when another result holds
    // that name.
    [[nodiscard]] Text NameOfItsOwn(const DownloadEntry& entry, const PathMap& paths) const;
    // Writes `entry` to the list as queued and ours; its id, or why not: `unwritten` when the
    // list refuses the write.
    [[nodiscard]] OrFailure<int64_t> List(const DownloadEntry& entry, const char* unwritten);
    // Whether the entry is this process's now.
    [[nodiscard]] bool Claim(int64_t id);
    struct RunResult {
        int status = kReportFailed;  // kReportDone, kReportFailed, or stopped
        std::string reason;
        bool stopped = false;
    };

    void Slot(std::stop_token stop);
    // One start of an entry on a slot's thread, to its end or its stop.
    RunResult Run(int64_t id, const DownloadEntry& entry, bool fresh,
                  const std::vector<ProgressCallback>& observers, std::stop_token stop);
    [[nodiscard]] Text AddressFor(int64_t id, const DownloadEntry& entry, bool fresh);
    void NoteTarget(int64_t id, const Text& target);
    void EndRun(int64_t id, const RunResult& result);
    // The entry's bytes are all in (or its run ended): another may start fetching.
    void EndFetch(int64_t id);
    void EndFetchLocked(Item& item);
    // Puts the entry in line, written to the list as queued and ours unless `listed` already.
    void Enqueue(int64_t id, DownloadEntry entry, ProgressCallback observer,
                 bool freshAddress = false, bool listed = false, EntryEnded ended = {});
    void Record(const DownloadEntry& entry);
    void SaveProgress(int64_t id);
    bool StopRun(int64_t id, After after);
    void Changed(std::unique_lock<std::mutex>& lock);
    [[nodiscard]] QueueActivity ActivityLocked() const;
    void NoteProgress(int64_t id, int64_t total, int64_t done);
    // The job's settings, its options and its last step, around the catalogue's hooks for this
    // entry.
    [[nodiscard]] JobOptions OptionsFor(const DownloadEntry& entry) const;
    [[nodiscard]] DownloadSettings SettingsForRun() const;
    [[nodiscard]] BeforeCommit CommitStepFor(int64_t id, const DownloadEntry& entry,
                                             const PathMap& paths);
    void KeepFindings(int64_t id, CheckedFile found);

    DownloadStore& store_;
    const DownloadHooks hooks_;
    const DownloadEvents events_;
    const DownloadSettings settings_;
    const ProcessMark self_;
    // Connections the slots' ended downloads left open, for their next downloads.
    const std::shared_ptr<ConnectionShelf> shelf_ = std::make_shared<ConnectionShelf>();
    ListWriteProblem writeProblem_;

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::map<int64_t, Item> items_;
    std::set<int64_t> line_;  // queued ids: started lowest first
    int32_t running_ = 0;
    int32_t fetching_ = 0;
    const int32_t maxFetching_;
    bool stopping_ = false;
    uint64_t revision_ = 1;
    Clock::time_point lastActivity_{};
    std::vector<std::jthread> slots_;  // last: they use everything above
};

}  // namespace tunelark
