#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/DownloadTally.h"

namespace tunelark {
namespace {

struct RecordingWatch final : DownloadWatch {
    void DownloadEnded(const Text& file, bool ok, const Text& reason) override {
        ended.push_back(file + (ok ? " ok" : " failed") + (reason.empty() ? "" : " " + reason));
    }
    void OverallProgress(double fraction, int32_t running) override { last = {fraction, running}; }
    std::vector<std::string> ended;
    // {-1, -1} marks that no overall progress has been reported yet.
    std::pair<double, int32_t> last{-1, -1};
};

TEST(DownloadTally, SumsTheRunningDownloadsAndTellsEachEndOnce) {
    RecordingWatch watch;
    DownloadTally tally(watch);
    const uint64_t song = tally.Begin("a.MP3");
    const uint64_t mv = tally.Begin("b.MP4");
    EXPECT_EQ(watch.last, std::make_pair(0.0, 2));  // lengths not known yet

    tally.Report(song, kReportProgress, 100, 50);
    tally.Report(mv, kReportProgress, 300, 50);
    EXPECT_EQ(watch.last, std::make_pair(0.25, 2));  // 100 of 400 bytes

    tally.Report(song, kReportDone, 100, 100);
    tally.Report(song, kReportDone, 100, 100);      // a second end report is not news
    tally.Report(song, kReportProgress, 100, 100);  // nor a report after the end
    // Only b.MP4 still runs, so the fraction is its own 50 of 300 bytes and the running count
    // drops to 1.
    EXPECT_EQ(watch.last, std::make_pair(50.0 / 300.0, 1));

    tally.Report(mv, kReportFailed, 0, 0);
    // With nothing running, the fraction is 0 and not a division by zero.
    EXPECT_EQ(watch.last, std::make_pair(0.0, 0));
    const uint64_t never = tally.Begin("c.MP3");
    tally.Abandon(never, "no address");
    EXPECT_EQ(watch.ended,
              (std::vector<std::string>{"a.MP3 ok", "b.MP4 failed", "c.MP3 failed no address"}));
    EXPECT_EQ(watch.last, std::make_pair(0.0, 0));
}

}  // namespace
}  // namespace tunelark
