// One run of a download on a queue slot's thread.
#include <condition_variable>
#include <functional>
#include <optional>

#include "download/MultiPartDownloader.h"
#include "platform/Stop.h"
#include "transfers/DownloadQueue.h"

namespace tunelark {
namespace {

constexpr std::chrono::seconds kProgressEvery{1};
constexpr char kNoAddress[] = "no address for the download";

// How the job ended, as its reports tell it.
struct JobEnd {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool ended = false;
    int32_t status = kReportFailed;

    void Tell(int32_t endStatus) {
        {
            std::lock_guard lock(mutex);
            ended = true;
            status = endStatus;
        }
        changed.notify_all();
    }

    // Waits for the end or a stop, doing `meanwhile` about once a second; whether it ended.
    bool Wait(const std::stop_token& stop, const std::function<void()>& meanwhile) {
        std::unique_lock lock(mutex);
        while (!changed.wait_for(lock, stop, kProgressEvery, [this] { return ended; })) {
            if (stop.stop_requested()) break;
            lock.unlock();
            meanwhile();
            lock.lock();
        }
        return ended;
    }
};

}  // namespace

Text DownloadQueue::AddressFor(int64_t id, const DownloadEntry& entry, bool fresh) {
    if (!(fresh || entry.address.empty()) || entry.kind == DownloadKind::Address ||
        !hooks_.freshAddress) {
        return entry.address;
    }
    Text found = hooks_.freshAddress(entry);
    if (found.empty()) return fresh ? Text() : entry.address;
    std::lock_guard lock(mutex_);
    if (const auto item = items_.find(id); item != items_.end()) item->second.entry.address = found;
    return found;
}

DownloadQueue::RunResult DownloadQueue::Run(int64_t id, const DownloadEntry& entry, bool fresh,
                                            const std::vector<ProgressCallback>& observers,
                                            std::stop_token stop) {
    const StopScope scope(stop);
    // Its turn has come: the rows that show it leave "waiting" at once, not at the first byte.
    for (const auto& observer : observers) observer(0, kReportProgress, 0, 0);
    const Text address = AddressFor(id, entry, fresh);
    if (stop.stop_requested()) return {kReportFailed, {}, true};
    const auto tellFailure = [&observers] {
        for (const auto& observer : observers) observer(0, kReportFailed, 0, 0);
    };
    if (address.empty()) {
        tellFailure();
        return {kReportFailed, kNoAddress, false};
    }
    JobEnd end;
    RunResult result;
    {
        const DownloadSettings settings = SettingsForRun();
        MultiPartDownloader downloader(settings, shelf_);
        Text target = entry.target;
        const auto report = [&](int32_t job, int32_t status, int64_t total, int64_t done) {
            if (status == kReportProgress) NoteProgress(id, total, done);
            for (const auto& observer : observers) observer(job, status, total, done);
            if (status != kReportProgress) end.Tell(status);
        };
        const int32_t job =
            downloader.Start(address, target, std::max(1, entry.threads), report, 1,
                             CommitStepFor(id, entry, settings.paths), OptionsFor(entry));
        if (target != entry.target) NoteTarget(id, target);
        if (job < 0) {
            if (stop.stop_requested()) return {kReportFailed, {}, true};
            tellFailure();
            return {kReportFailed, downloader.FailureReason(1), false};
        }
        JobBeginning said = downloader.Beginning(job);
        if (events_.began) events_.began(id, settings.paths.HostPath(target), said);
        // A job that starts over while it runs (its file changed on the server) says so once,
        // as a start that drops kept bytes does.
        const auto sayRestart = [&] {
            JobBeginning now = downloader.Beginning(job);
            if (now.restartReason.empty() || now.restartReason == said.restartReason) return;
            said = std::move(now);
            if (events_.began) events_.began(id, settings.paths.HostPath(target), said);
        };
        const bool ended = end.Wait(stop, [&] {
            SaveProgress(id);
            sayRestart();
        });
        sayRestart();
        if (!ended) downloader.Stop(job);
        result.reason = downloader.FailureReason(job);
    }
    // The downloader has gone, so the job has ended: a stop that came too late for a job that
    // had just finished leaves it finished.
    result.stopped = !end.ended;
    result.status = end.status;
    if (result.stopped || result.status == kReportDone) result.reason.clear();
    return result;
}

// The downloader completed the target's name (a folder, a name taken): the item keeps it.
void DownloadQueue::NoteTarget(int64_t id, const Text& target) {
    std::lock_guard lock(mutex_);
    if (const auto item = items_.find(id); item != items_.end()) item->second.entry.target = target;
}

DownloadSettings DownloadQueue::SettingsForRun() const {
    DownloadSettings settings = settings_;
    if (hooks_.proxy) settings.proxy = hooks_.proxy();
    settings.paths = Paths();
    return settings;
}

PathMap DownloadQueue::Paths() const {
    return hooks_.paths ? hooks_.paths() : settings_.paths;
}

JobOptions DownloadQueue::OptionsFor(const DownloadEntry& entry) const {
    JobOptions options;
    if (entry.kind != DownloadKind::Address && hooks_.freshAddress) {
        // An address that expires while the job runs is replaced the same way.
        options.freshAddress = [this, entry] { return hooks_.freshAddress(entry); };
    }
    if (hooks_.screenReply) {
        options.screenReply = [this, kind = entry.kind](std::string_view contentType,
                                                        std::string_view firstBytes,
                                                        int64_t total) {
            return hooks_.screenReply(kind, contentType, firstBytes, total);
        };
    }
    return options;
}

BeforeCommit DownloadQueue::CommitStepFor(int64_t id, const DownloadEntry& entry,
                                          const PathMap& paths) {
    if (!hooks_.beforeCommit) return {};
    return [this, id, entry, paths](const std::filesystem::path& file, std::stop_token stop) {
        // A start that found every part on disk comes here without fetching a byte.
        EndFetch(id);
        CheckedFile found;
        CommitStep step = hooks_.beforeCommit(entry, file, std::move(stop), found);
        if (step.failure) return step;
        // A new name (the file's real extension) may be another result's: the same rule as the
        // name it was added under.
        if (!found.target.empty() && found.target != entry.target) {
            DownloadEntry renamed = entry;
            renamed.target = found.target;
            found.target = NameOfItsOwn(renamed, paths);
            step.target = paths.HostPath(found.target);
        }
        KeepFindings(id, std::move(found));
        return step;
    };
}

void DownloadQueue::KeepFindings(int64_t id, CheckedFile found) {
    std::lock_guard lock(mutex_);
    const auto item = items_.find(id);
    if (item == items_.end()) return;
    DownloadEntry& entry = item->second.entry;
    if (!found.target.empty()) entry.target = std::move(found.target);
    entry.format = std::move(found.format);
    entry.gainDb = found.gainDb;
    entry.notes = std::move(found.notes);
}

void DownloadQueue::NoteProgress(int64_t id, int64_t total, int64_t done) {
    std::lock_guard lock(mutex_);
    const auto found = items_.find(id);
    if (found == items_.end()) return;
    Item& item = found->second;
    item.entry.total = total;
    item.entry.done = done;
    // Every byte is in the file: what is left (the flush, the check, the commit) needs no
    // connection, so the next download may start fetching. Only where a check follows: without
    // one the end comes at once, and the limit stays exact for plain downloads.
    if (total > 0 && done >= total && hooks_.beforeCommit) EndFetchLocked(item);
    const auto now = Clock::now();
    const std::chrono::duration<double> span = now - item.sampledAt;
    if (span >= kProgressEvery) {
        item.bytesPerSecond = static_cast<double>(done - item.sampledDone) / span.count();
        item.sampledDone = done;
        item.sampledAt = now;
    }
}

void DownloadQueue::SaveProgress(int64_t id) {
    int64_t done = 0;
    int64_t total = 0;
    std::optional<QueueActivity> activity;
    {
        std::lock_guard lock(mutex_);
        const auto found = items_.find(id);
        if (found == items_.end()) return;
        done = found->second.entry.done;
        total = found->second.entry.total;
        if (Clock::now() - lastActivity_ >= kProgressEvery) {
            lastActivity_ = Clock::now();
            activity = ActivityLocked();
        }
    }
    writeProblem_.Note(store_.SaveProgress(id, done, total));
    if (activity && events_.activity) events_.activity(*activity);
}

}  // namespace tunelark
