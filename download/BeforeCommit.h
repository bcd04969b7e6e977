#pragma once

#include <filesystem>
#include <functional>

namespace tunelark {

// Run by a job on its temporary file once every byte has arrived, just before the file is
// flushed and renamed onto its target (on the job's manager thread). It may rewrite the file in
// place (to write tags) but must leave it whole, must not throw and must not call into the
// downloader; whatever it does, the job then commits and reports as it would have without it.
using BeforeCommit = std::function<void(const std::filesystem::path& temporaryFile)>;

}  // namespace tunelark
