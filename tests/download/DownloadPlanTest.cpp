#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "download/DownloadPlan.h"

namespace tunelark {
namespace {

constexpr int64_t kPart = 100;  // a small part keeps the cases readable

std::vector<std::pair<int64_t, int64_t>> Bounds(const DownloadPlan& plan) {
    std::vector<std::pair<int64_t, int64_t>> bounds;
    for (int32_t run = 0; run < plan.RunCount(); ++run) {
        bounds.emplace_back(plan.At(run).written, plan.At(run).end);
    }
    return bounds;
}

TEST(DownloadPlanTest, FirstRunsCoverExactlyThePartsNotDone) {
    const struct {
        const char* name;
        int64_t total;
        std::vector<bool> done;
        int32_t workers;
        int32_t firstExtra;
        std::vector<std::pair<int64_t, int64_t>> runs;
    } cases[] = {
        {"new file, one worker", 600, {}, 1, 0, {{0, 600}}},
        {"new file, three workers", 600, {}, 3, 0, {{0, 200}, {200, 400}, {400, 600}}},
        {"last part short", 250, {}, 2, 0, {{0, 100}, {100, 250}}},
        {"more workers than parts", 200, {}, 4, 0, {{0, 100}, {100, 200}}},
        {"head start of the first run", 1200, {}, 3, 1, {{0, 500}, {500, 800}, {800, 1200}}},
        {"continued: the gaps, split by share",
         600,
         {true, true, false, false, true, false},
         4,
         0,
         {{200, 300}, {300, 400}, {500, 600}}},
        {"continued: more gaps than workers",
         500,
         {false, true, false, true, false},
         1,
         0,
         {{0, 100}, {200, 300}, {400, 500}}},
        {"continued: only the short last part", 250, {true, true, false}, 4, 0, {{200, 250}}},
        {"continued: nothing left", 200, {true, true}, 2, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DownloadPlan plan(c.total, kPart, c.done, c.workers, c.firstExtra);
        EXPECT_EQ(Bounds(plan), c.runs);
    }
}

TEST(DownloadPlanTest, NextTakesAFreeRunThenTheBackHalfOfTheLargest) {
    const auto now = DownloadPlan::Clock::now();
    DownloadPlan plan(1000, kPart,
                      {false, true, false, false, false, false, false, false, false, true}, 1, 0);
    ASSERT_EQ(Bounds(plan), (std::vector<std::pair<int64_t, int64_t>>{{0, 100}, {200, 900}}));
    plan.At(0).owned = true;
    // The run nobody owns goes whole.
    EXPECT_EQ(plan.Next(now, {}), 1);
    EXPECT_EQ(plan.At(1).end, 900);
    // Then the back half of the largest: its owner is in part 2 and keeps the next three.
    plan.At(1).claimed = 250;
    EXPECT_EQ(plan.Next(now, {}), 2);
    EXPECT_EQ(plan.At(1).end, 600);
    EXPECT_EQ(std::make_pair(plan.At(2).written, plan.At(2).end), std::make_pair(600L, 900L));
    // A run whose owner is in its last part is not split.
    plan.At(1).claimed = 550;
    plan.At(2).claimed = 850;
    EXPECT_EQ(plan.Next(now, {}), DownloadPlan::kNothing);
}

TEST(DownloadPlanTest, AFastOwnerKeepsItsRunWhenANewRequestWouldComeLater) {
    const auto now = DownloadPlan::Clock::now();
    DownloadPlan plan(400, kPart, {}, 1, 0);
    DownloadPlan::Run& run = plan.At(0);
    run.owned = true;
    run.flowing = true;
    run.flowFrom = 0;
    run.flowSince = now - std::chrono::seconds(1);
    run.claimed = 50;  // 50 bytes a second: 350 to go takes 7 s
    // A first byte 10 s away is later than the owner's end; 1 s away is worth it.
    EXPECT_EQ(plan.Next(now, std::chrono::seconds(10)), DownloadPlan::kNotYet);
    EXPECT_EQ(plan.Next(now, std::chrono::seconds(1)), 1);
}

}  // namespace
}  // namespace tunelark
