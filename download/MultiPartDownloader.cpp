#include "download/MultiPartDownloader.h"

#include <algorithm>

#include "download/DownloadPlan.h"
#include "download/FileNameFromServer.h"
#include "download/HeaderProbe.h"
#include "download/KeptDownload.h"
#include "download/LengthProbe.h"
#include "download/PartFile.h"
#include "platform/HostPath.h"
#include "platform/Stop.h"

namespace tunelark {
namespace {

// Connections opened ahead for a job at the most, however high its thread limit.
constexpr int32_t kMostWarmConnections = 15;

// What a probe would say of a file whose every part is kept: the record's length, address and
// validators, unchanged. The validators were checked when the parts were fetched; the file is
// not asked for again.
LengthProbeResult KeptWhole(const PartRecord& record) {
    LengthProbeResult kept;
    kept.length = record.total;
    kept.partAddress = record.address;
    kept.validators = record.validators;
    kept.unchanged = true;
    return kept;
}

// The kept temporary file reopened when its bytes can be continued; else a new one (the kept
// record then says why not).
OrFailure<std::unique_ptr<PartFile>> TheFile(const std::filesystem::path& target, int64_t length,
                                             KeptDownload& kept) {
    if (kept.record) {
        if (auto reopened = PartFile::Reopen(target, kept.temporary, length)) return reopened;
        kept.record.reset();
        kept.dropReason = "the unfinished file is in use by another download";
    }
    OrFailure<std::unique_ptr<PartFile>> made = PartFile::Create(target, length);
    if (auto* file = std::get_if<std::unique_ptr<PartFile>>(&made)) {
        // The record of the bytes the new file replaced (not one of another job's file).
        std::error_code ignored;
        std::filesystem::remove(RecordPathOf((*file)->TemporaryPath()), ignored);
    }
    return made;
}

// The record a job keeps: the kept one, or one with the probe's validators and no part yet.
PartRecord RecordFor(std::optional<PartRecord> kept, const LengthProbeResult& probe,
                     const std::filesystem::path& target) {
    PartRecord record = kept ? std::move(*kept) : PartRecord{};
    if (!kept) record.validators = probe.validators;
    record.target = target.string();
    record.address = probe.partAddress;
    return record;
}

}  // namespace

MultiPartDownloader::MultiPartDownloader(DownloadSettings settings,
                                         std::shared_ptr<ConnectionShelf> shelf)
    : settings_(settings), shelf_(shelf ? std::move(shelf) : std::make_shared<ConnectionShelf>()) {}

MultiPartDownloader::~MultiPartDownloader() {
    std::map<int32_t, std::unique_ptr<DownloadJob>> jobs;
    {
        std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    // Stop them all first so that they wind down together, then join each.
    for (auto& [number, job] : jobs) job->SetState(JobState::Stopped);
    jobs.clear();
}

int32_t MultiPartDownloader::Start(const Text& address, Text& targetPath, int32_t threadLimit,
                                   ProgressCallback callback, int32_t /*reserved*/,
                                   BeforeCommit beforeCommit, JobOptions options) {
    const int32_t number = ReserveJobNumber();
    ResolveTargetPath(address, targetPath, settings_);
    return RecordStart(number,
                       MakeJob(number, address, targetPath, threadLimit, std::move(callback),
                               std::move(beforeCommit), std::move(options)));
}

int32_t MultiPartDownloader::ReserveJobNumber() {
    std::lock_guard lock(mutex_);
    ReapEndedJobs();
    table_.push_back(0);
    return ++jobCounter_;
}

OrFailure<std::unique_ptr<DownloadJob>> MultiPartDownloader::MakeJob(
    int32_t number, const Text& address, const Text& targetPath, int32_t threadLimit,
    ProgressCallback callback, BeforeCommit beforeCommit, JobOptions options, int32_t round) {
    const std::filesystem::path target = settings_.paths.HostPath(targetPath);
    KeptDownload kept = options.continueKept ? LookForKept(target, kPartSize) : KeptDownload{};
    auto pool = std::make_unique<EasyPool>();
    // Kept parts: the runs for the others, whose first the probe asks for.
    std::optional<DownloadPlan> plan;
    if (kept.record) {
        plan.emplace(kept.record->total, kPartSize, kept.record->done,
                     JobThreads(threadLimit, kept.record->total));
    }
    LengthProbeResult probe = Probe(address, threadLimit, kept, plan, options, *pool);
    if (probe.failure) return std::move(*probe.failure);
    // A stop asked while the probe's reply came in (the program is closing) starts nothing.
    if (CurrentStop().stop_requested()) return Failure::Cancelled();
    if (kept.record) {
        kept.dropReason = ChangedSince(*kept.record, probe);
        if (!kept.dropReason.empty()) kept.record.reset();
    }
    OrFailure<std::unique_ptr<PartFile>> file = TheFile(target, probe.length, kept);
    if (auto* failure = std::get_if<Failure>(&file)) return std::move(*failure);
    // What earlier jobs onto the target left under other temporary names is of no use now.
    RemoveKept(target);
    // Nothing kept after all: the runs of the whole file, which the opening reply may begin.
    if (!kept.record) {
        plan.emplace(probe.length, kPartSize, std::vector<bool>(),
                     JobThreads(threadLimit, probe.length),
                     probe.body ? probe.headWait : DownloadPlan::Clock::duration::zero());
    }
    PartRecord record = RecordFor(std::move(kept.record), probe, target);
    auto job = std::make_unique<DownloadJob>(JobSetup{
        .number = number,
        .partAddress = probe.partAddress,
        .total = probe.length,
        .threadLimit = threadLimit,
        .callback = callback,
        .file = std::get<std::unique_ptr<PartFile>>(std::move(file)),
        .settings = settings_,
        .beforeCommit = beforeCommit,
        .plan = std::move(*plan),
        .opening = std::move(probe.body),
        .openingFrom = probe.bodyFrom,
        .openingLength = probe.bodyLength,
        .pool = std::move(pool),
        .beginning = {record.DoneBytes(), probe.length, std::move(kept.dropReason)},
        .record = std::move(record),
        .freshAddress = options.freshAddress,
        .startOver = StartOverFor(number, targetPath, threadLimit, callback, beforeCommit, options),
        .round = round,
        .screen = std::move(options.screenReply),
    });
    if (StepFailure failure = job->Launch()) return std::move(*failure);
    return job;
}

// A fresh address of another version starts the job over under its number, keeping nothing
// (the downloader outlives its jobs).
StartOverJob MultiPartDownloader::StartOverFor(int32_t number, const Text& targetPath,
                                               int32_t threadLimit,
                                               const ProgressCallback& callback,
                                               const BeforeCommit& beforeCommit,
                                               JobOptions options) {
    options.continueKept = false;
    return [this, number, targetPath, threadLimit, callback, beforeCommit, options](
               const Text& from, int32_t next) {
        return MakeJob(number, from, targetPath, threadLimit, callback, beforeCommit, options,
                       next);
    };
}

// The length probe, which for kept bytes asks for the first run the job will want (and its
// reply is read on as that run); the ranged runs' connections open while it waits. Every byte
// kept: only the step before the commit and the commit are left, and they need nothing from
// the network.
LengthProbeResult MultiPartDownloader::Probe(const Text& address, int32_t threadLimit,
                                             const KeptDownload& kept,
                                             const std::optional<DownloadPlan>& plan,
                                             const JobOptions& options, EasyPool& pool) const {
    if (kept.record && plan && plan->RunCount() == 0) return KeptWhole(*kept.record);
    if (threadLimit > 1) {
        pool.WarmUp(AddressForCurl(address), settings_,
                    std::min(threadLimit, kMostWarmConnections + 1) - 1);
    }
    KeptProbe keptFile;
    if (kept.record && plan) {
        keptFile = {kept.record->validators, plan->At(0).written,
                    plan->PartEndAfter(plan->At(0).end - 1) - 1};
    }
    LengthProbeResult probe = ProbeLength(address, settings_, keptFile, shelf_);
    // An address that expired before the job began is renewed as one that expires during it.
    for (int32_t renewal = 0;
         probe.failure && AddressExpired(probe.status) && options.freshAddress &&
         renewal < kMostRenewalsInARow && !CurrentStop().stop_requested();
         ++renewal) {
        const Text fresh = options.freshAddress();
        if (fresh.empty()) break;
        probe = ProbeLength(fresh, settings_, keptFile, shelf_);
    }
    // A warm connection is worth waiting for for about a round trip: a new one costs two.
    if (!probe.failure) pool.SetPatience(probe.headWait / 2);
    return probe;
}

int32_t MultiPartDownloader::RecordStart(int32_t number,
                                         OrFailure<std::unique_ptr<DownloadJob>> made) {
    std::lock_guard lock(mutex_);
    auto* job = std::get_if<std::unique_ptr<DownloadJob>>(&made);
    const int32_t handle = job ? number : -1;
    table_[static_cast<size_t>(number - 1)] = handle;
    if (job) {
        jobs_.emplace(number, std::move(*job));
    } else {
        reasons_[number] = std::get<Failure>(std::move(made)).reason;
    }
    return handle;
}

bool MultiPartDownloader::Pause(int32_t jobNumber) {
    return Control(jobNumber, [](DownloadJob& job) { return job.SetState(JobState::Paused); });
}

bool MultiPartDownloader::Stop(int32_t jobNumber) {
    return Control(jobNumber, [](DownloadJob& job) { return job.SetState(JobState::Stopped); });
}

bool MultiPartDownloader::Resume(int32_t jobNumber) {
    return Control(jobNumber, [](DownloadJob& job) { return job.SetState(JobState::Running); });
}

bool MultiPartDownloader::StopThenRun(int32_t jobNumber) {
    return Control(jobNumber, [](DownloadJob& job) { return job.StopThenRun(); });
}

void MultiPartDownloader::PauseAll() {
    ControlAll([](DownloadJob& job) { return job.SetState(JobState::Paused); });
}

void MultiPartDownloader::StopAll() {
    ControlAll([](DownloadJob& job) { return job.SetState(JobState::Stopped); });
}

void MultiPartDownloader::ResumeAll() {
    ControlAll([](DownloadJob& job) { return job.SetState(JobState::Running); });
}

void MultiPartDownloader::StopThenRunAll() {
    ControlAll([](DownloadJob& job) { return job.StopThenRun(); });
}

JobBeginning MultiPartDownloader::Beginning(int32_t jobNumber) const {
    std::lock_guard lock(mutex_);
    if (auto job = jobs_.find(jobNumber); job != jobs_.end()) return job->second->Beginning();
    if (auto found = beginnings_.find(jobNumber); found != beginnings_.end()) return found->second;
    return {};
}

void MultiPartDownloader::DiscardKept(const Text& targetPath, const PathMap& paths) {
    RemoveKept(paths.HostPath(targetPath));
}

bool MultiPartDownloader::HasKept(const Text& targetPath, const PathMap& paths) {
    return LookForKept(paths.HostPath(targetPath), kPartSize).record.has_value();
}

std::vector<int32_t> MultiPartDownloader::JobTable() const {
    std::lock_guard lock(mutex_);
    return table_;
}

std::string MultiPartDownloader::FailureReason(int32_t jobNumber) const {
    std::lock_guard lock(mutex_);
    if (auto job = jobs_.find(jobNumber); job != jobs_.end()) return job->second->FailureReason();
    if (auto reason = reasons_.find(jobNumber); reason != reasons_.end()) return reason->second;
    return {};
}

bool MultiPartDownloader::Control(int32_t jobNumber,
                                  const std::function<bool(DownloadJob&)>& operation) {
    std::lock_guard lock(mutex_);
    auto job = jobs_.find(jobNumber);
    return job != jobs_.end() && operation(*job->second);
}

void MultiPartDownloader::ControlAll(const std::function<bool(DownloadJob&)>& operation) {
    std::lock_guard lock(mutex_);
    for (auto& [number, job] : jobs_) operation(*job);
}

// Ended jobs hold nothing but their threads' last moments; join them and keep their reasons.
void MultiPartDownloader::ReapEndedJobs() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (!it->second->Ended()) {
            ++it;
            continue;
        }
        if (std::string reason = it->second->FailureReason(); !reason.empty()) {
            reasons_[it->first] = std::move(reason);
        }
        beginnings_[it->first] = it->second->Beginning();
        it = jobs_.erase(it);
    }
}

}  // namespace tunelark
