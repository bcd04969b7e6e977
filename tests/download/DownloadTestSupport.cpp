/*
 * Helpers shared by the download tests: a repeatable byte pattern, a whole-file read,
 * self-removing temporary folders and a log of progress reports. ReportLog's callback runs on the
 * downloader's threads. It appends under one mutex and wakes the condition variable, and each wait
 * re-checks the collected reports whenever it wakes. A static object built at load time points the
 * XDG folders into a TempFolder of its own.
 */
#include "tests/download/DownloadTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

namespace tunelark::test {

std::string PatternBody(size_t size) {
    std::string body(size, '\0');
    // Xorshift with a fixed seed keeps only the low byte of each step, so a given size always
    // yields the same bytes.
    uint32_t state = 2463534242u;
    for (char& c : body) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xFF);
    }
    return body;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempFolder::TempFolder() {
    // The process id and a shared counter keep names apart between folders of one process and
    // between test processes running at once. The remove_all clears what a run with the same
    // process id may have left behind.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tunelark-download-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// However these tests are started (by ctest, or by hand), they and the programs they start keep
// settings and download lists in a folder of their own, never in the user's.
const struct OwnUserFolders {
    OwnUserFolders() {
        setenv("XDG_CONFIG_HOME", (folder.Path() / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (folder.Path() / "state").c_str(), 1);
    }
    TempFolder folder;
} kOwnUserFolders;

}  // namespace

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so sorting lets tests compare against a fixed vector.
    std::sort(names.begin(), names.end());
    return names;
}

bool HasReport(const std::vector<Report>& reports, int32_t status) {
    return std::any_of(reports.begin(), reports.end(),
                       [status](const Report& report) { return report.status == status; });
}

ProgressCallback ReportLog::Callback() {
    return [this](int32_t job, int32_t status, int64_t total, int64_t done) {
        // Notified under the lock: the log may be destroyed as soon as its waiter sees the end.
        std::lock_guard lock(mutex_);
        reports_.push_back({job, status, total, done});
        arrived_.notify_all();
    };
}

int32_t ReportLog::WaitForEnd(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // 99 stays the result unless some report has a status other than kReportProgress; the last
    // such report in the log wins.
    int32_t status = 99;
    arrived_.wait_for(lock, limit, [&] {
        for (const Report& report : reports_) {
            if (report.status != kReportProgress) status = report.status;
        }
        return status != 99;
    });
    return status;
}

bool ReportLog::WaitForBytes(int64_t bytes, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // Only the latest report's count is checked, which is the highest when counts only grow.
    return arrived_.wait_for(lock, limit,
                             [&] { return !reports_.empty() && reports_.back().done >= bytes; });
}

std::vector<Report> ReportLog::Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

}  // namespace tunelark::test
