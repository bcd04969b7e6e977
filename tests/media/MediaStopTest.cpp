// A check ends soon after its stop token is raised, before it begins or in its middle.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "media/MediaCheck.h"
#include "tests/media/MediaTools.h"

namespace tunelark {
namespace {

using Clock = std::chrono::steady_clock;

// The bytes this process has read from files so far (the kernel's count).
int64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        int64_t value = 0;
        io >> value;
        if (key == "rchar:") return value;
    }
    return -1;
}

TEST(MediaStopTest, StopRaisedBeforeTheCheck) {
    const auto file = test::Fixture("large.wav");
    std::stop_source stop;
    stop.request_stop();
    const auto started = Clock::now();
    const MediaCheck check = CheckMedia(file, MediaRole::Song, stop.get_token());
    EXPECT_EQ(check.verdict, MediaVerdict::Stopped);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
}

TEST(MediaStopTest, StopRaisedDuringTheCheck) {
    const auto file = test::Fixture("large.wav");
    const auto size = static_cast<int64_t>(std::filesystem::file_size(file));
    std::stop_source stop;
    const int64_t before = BytesRead();
    ASSERT_GE(before, 0);
    auto running = std::async(std::launch::async,
                              [&] { return CheckMedia(file, MediaRole::Song, stop.get_token()); });
    // Under way: it has read a tenth of the file. (Polled: the check has no progress to wait on.)
    while (BytesRead() - before < size / 10 &&
           running.wait_for(std::chrono::milliseconds(1)) == std::future_status::timeout) {
    }
    ASSERT_EQ(running.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the check ended before it could be stopped";
    const auto raised = Clock::now();
    stop.request_stop();
    const MediaCheck check = running.get();
    // At once, not after the file: generous for a loaded machine under the sanitizers.
    EXPECT_LT(Clock::now() - raised, std::chrono::seconds(5));
    EXPECT_EQ(check.verdict, MediaVerdict::Stopped);
    EXPECT_LT(BytesRead() - before, size) << "it read the whole file after all";
}

}  // namespace
}  // namespace tunelark
