#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>

#include "platform/Failure.h"

namespace tunelark {

// What the step before the commit decided: nothing (commit as planned), a failure, or another
// name for the file.
struct CommitStep {
    // Failed: the job fails with the reason and drops the file and its record, so that the next
    // start fetches it anew. Cancelled: the job ends as at a stop, keeping both.
    StepFailure failure;
    // Not empty: the file is committed onto this host path instead of the planned target (an
    // existing file there is replaced, as the target's would have been).
    std::filesystem::path target;
};

// Run by a job on its temporary file once every byte is on disk and the part record claims
// every part, just before the file is flushed and renamed (on the job's manager thread, no lock
// held). A process killed meanwhile leaves a file and a record that the next start commits
// through this step again without fetching anything. It may rewrite the file in place (to write
// tags) but must leave it whole, must not throw and must not call into the downloader. `stop`
// is raised when the job is stopped (Stop, StopAll, the downloader destroyed): the step should
// then return soon with a Cancelled failure.
using BeforeCommit =
    std::function<CommitStep(const std::filesystem::path& temporaryFile, std::stop_token stop)>;

}  // namespace tunelark
