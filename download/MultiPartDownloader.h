#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download/BeforeCommit.h"
#include "download/ConnectionShelf.h"
#include "download/DownloadJob.h"
#include "download/DownloadPlan.h"
#include "download/DownloadTerms.h"
#include "download/KeptDownload.h"
#include "download/LengthProbe.h"
#include "platform/Failure.h"
#include "text/Text.h"

namespace tunelark {

// Fetches web addresses into files: each Start makes one job that fetches the file in runs of
// whole kPartSize parts, one ranged GET per run, at most threadLimit at once (the length
// probe's own reply serving as the first run where it can, and the other runs' connections
// opened while the probe waits), into a temporary file beside the target ("<target>.part")
// that is renamed onto it once every byte has arrived. Beside the temporary file a part record
// ("<target>.part.record") tells which parts are on disk, so that a job that did not end
// (stopped, failed, or its process killed) is continued by the next Start onto the same target.
// Jobs are numbered from 1 in call order (the job table); numbers are never reused. Destroying
// the downloader stops every job (keeping what they fetched) and waits for its threads.
class MultiPartDownloader final {
public:
    // Downloaders that share a shelf pass open connections from one's ended jobs to another's
    // new ones; without one, the downloader keeps its own.
    explicit MultiPartDownloader(DownloadSettings settings = {},
                                 std::shared_ptr<ConnectionShelf> shelf = nullptr);
    ~MultiPartDownloader();
    MultiPartDownloader(const MultiPartDownloader&) = delete;
    MultiPartDownloader& operator=(const MultiPartDownloader&) = delete;

    // Blocks for the name probe (only when targetPath names a folder), the length probe and
    // the file's reservation, then returns while the transfer goes on. targetPath (a system
    // path) is completed in place whatever the outcome. Returns the job's positive handle (its
    // number), or -1 when the job was not started; a failed start makes no report and leaves no
    // new file. Inside a StopScope whose stop is asked, the probes end at once and the start
    // fails with the reason kCancelledReason. `reserved` is not read. `beforeCommit`, when
    // given, runs on the complete temporary file before it takes the target's name and may
    // fail the job, stop with it, or name another target. `options` say whether kept bytes are
    // continued (a file whose every part is kept goes straight to the commit, with no
    // request), how to find a fresh address, and what screens the reply that begins the file.
    [[nodiscard]] int32_t Start(const Text& address, Text& targetPath, int32_t threadLimit,
                                ProgressCallback callback, int32_t reserved,
                                BeforeCommit beforeCommit = {}, JobOptions options = {});

    // Each writes the job's state; false (doing nothing) for a number outside the table, a
    // failed start or a job that has ended. A stopped job keeps its temporary file and part
    // record (as a failed one does once it has a part on disk): the next Start onto the same
    // target continues it.
    bool Pause(int32_t jobNumber);
    bool Stop(int32_t jobNumber);
    bool Resume(int32_t jobNumber);
    bool StopThenRun(int32_t jobNumber);
    void PauseAll();
    void StopAll();
    void ResumeAll();
    void StopThenRunAll();

    // One entry per Start, in call order: the job's handle, or -1 for a start that failed
    // (0 while that start is still under way).
    [[nodiscard]] std::vector<int32_t> JobTable() const;
    // Why a job failed or did not start; "" when it did not fail (or is unknown).
    [[nodiscard]] std::string FailureReason(int32_t jobNumber) const;
    // How a started job began (continued or anew, and why kept bytes were dropped); all zero
    // for an unknown number. A job that has to start over later updates it: its file changed on
    // the server, or a fresh address leads to another version of it (the job then goes on from
    // that address under the same number).
    [[nodiscard]] JobBeginning Beginning(int32_t jobNumber) const;

    // Removes what an unfinished download onto targetPath (a completed system path) kept: its
    // temporary file and part record. For a caller that drops the download for good.
    static void DiscardKept(const Text& targetPath, const PathMap& paths);
    // Whether an unfinished download onto targetPath kept bytes that a Start may continue.
    [[nodiscard]] static bool HasKept(const Text& targetPath, const PathMap& paths);

private:
    int32_t ReserveJobNumber();
    // Probes the length, reserves the file and launches the job; or why it did not start.
    // `round` counts the restarts of the job under this number so far.
    OrFailure<std::unique_ptr<DownloadJob>> MakeJob(int32_t number, const Text& address,
                                                    const Text& targetPath, int32_t threadLimit,
                                                    ProgressCallback callback,
                                                    BeforeCommit beforeCommit, JobOptions options,
                                                    int32_t round = 0);
    [[nodiscard]] StartOverJob StartOverFor(int32_t number, const Text& targetPath,
                                            int32_t threadLimit, const ProgressCallback& callback,
                                            const BeforeCommit& beforeCommit, JobOptions options);
    // `plan`: of the kept parts' job, when there are kept parts.
    [[nodiscard]] LengthProbeResult Probe(const Text& address, int32_t threadLimit,
                                          const KeptDownload& kept,
                                          const std::optional<DownloadPlan>& plan,
                                          const JobOptions& options, EasyPool& pool) const;
    // Enters the start in the table: the job's handle, or -1 with the reason kept.
    int32_t RecordStart(int32_t number, OrFailure<std::unique_ptr<DownloadJob>> made);
    bool Control(int32_t jobNumber, const std::function<bool(DownloadJob&)>& operation);
    void ControlAll(const std::function<bool(DownloadJob&)>& operation);
    void ReapEndedJobs();

    const DownloadSettings settings_;
    const std::shared_ptr<ConnectionShelf> shelf_;
    mutable std::mutex mutex_;  // the job counter, the table, the jobs and the reasons
    int32_t jobCounter_ = 0;
    std::vector<int32_t> table_;
    std::map<int32_t, std::unique_ptr<DownloadJob>> jobs_;
    std::map<int32_t, std::string> reasons_;
    std::map<int32_t, JobBeginning> beginnings_;  // of jobs that have ended
};

}  // namespace tunelark
