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
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        int64_t total;
        std::vector<bool> done;
        int32_t workers;
        milliseconds openingWait;  // of a reply the first run reads on
        std::vector<std::pair<int64_t, int64_t>> runs;
    } cases[] = {
        {"new file, one worker", 600, {}, 1, {}, {{0, 600}}},
        {"new file, three workers", 600, {}, 3, {}, {{0, 200}, {200, 400}, {400, 600}}},
        {"last part short", 250, {}, 2, {}, {{0, 100}, {100, 250}}},
        {"more workers than parts", 200, {}, 4, {}, {{0, 100}, {100, 200}}},
        {"head start of the first run",
         1200,
         {},
         3,
         milliseconds(10),
         {{0, 500}, {500, 800}, {800, 1200}}},
        {"no head start on a quick path",
         1200,
         {},
         3,
         milliseconds(9),
         {{0, 400}, {400, 800}, {800, 1200}}},
        {"no head start for short runs",
         1100,
         {},
         3,
         milliseconds(50),
         {{0, 300}, {300, 700}, {700, 1100}}},
        {"no head start for one run", 600, {}, 1, milliseconds(50), {{0, 600}}},
        {"no head start for kept parts",
         1300,
         {true},
         3,
         milliseconds(50),
         {{100, 500}, {500, 900}, {900, 1300}}},
        {"continued: the gaps, split by share",
         600,
         {true, true, false, false, true, false},
         4,
         {},
         {{200, 300}, {300, 400}, {500, 600}}},
        {"continued: more gaps than workers",
         500,
         {false, true, false, true, false},
         1,
         {},
         {{0, 100}, {200, 300}, {400, 500}}},
        {"continued: only the short last part", 250, {true, true, false}, 4, {}, {{200, 250}}},
        {"continued: nothing left", 200, {true, true}, 2, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DownloadPlan plan(c.total, kPart, c.done, c.workers, c.openingWait);
        EXPECT_EQ(Bounds(plan), c.runs);
    }
}

// As a job's workers speak to it: the first runs, requests, bytes taken and written, and the
// runs taken over.
TEST(DownloadPlanTest, NextTakesAFreeRunThenTheBackHalfOfTheLargest) {
    const auto now = DownloadPlan::Clock::now();
    DownloadPlan plan(1000, kPart,
                      {false, true, false, false, false, false, false, false, false, true}, 1);
    ASSERT_EQ(Bounds(plan), (std::vector<std::pair<int64_t, int64_t>>{{0, 100}, {200, 900}}));
    EXPECT_EQ(plan.Begin(1), 1);
    // The run nobody owns goes whole.
    EXPECT_EQ(plan.Next(now), 1);
    EXPECT_EQ(plan.At(1).end, 900);
    // Then the back half of the largest: its owner is in part 2 and keeps the next three.
    plan.Asked(1, now);
    EXPECT_EQ(plan.Took(1, 200, 50, now), 50);
    EXPECT_EQ(plan.Next(now), 2);
    EXPECT_EQ(plan.At(1).end, 600);
    EXPECT_EQ(std::make_pair(plan.At(2).written, plan.At(2).end), std::make_pair(600L, 900L));
    // The owner's bytes past its new end are the taker's: it takes what is left of its own.
    plan.Wrote(1, 250);
    EXPECT_FALSE(plan.Finished(1));
    EXPECT_EQ(plan.Took(1, 250, 300, now), 300);
    EXPECT_EQ(plan.Took(1, 550, 100, now), 50);
    plan.Wrote(1, 600);
    EXPECT_TRUE(plan.Finished(1));
    // A run whose owner is in its last part is not split.
    plan.Asked(2, now);
    EXPECT_EQ(plan.Took(2, 600, 250, now), 250);
    EXPECT_EQ(plan.Next(now), DownloadPlan::kNothing);
}

TEST(DownloadPlanTest, AFastOwnerKeepsItsRunWhenANewRequestWouldComeLater) {
    using std::chrono::seconds;
    const auto now = DownloadPlan::Clock::now();
    // The owner has had 50 bytes a second for a second: 350 to go take it 7 s. A taker of the
    // back half (200 bytes, 4 s at that rate) first waits as long as a request waited so far.
    const struct {
        seconds firstByteWait;
        int32_t next;
    } cases[] = {
        {seconds(10), DownloadPlan::kNotYet},
        {seconds(3), DownloadPlan::kNotYet},  // as late as the owner: not worth a request
        {seconds(2), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstByteWait.count());
        DownloadPlan plan(400, kPart, {}, 1);
        ASSERT_EQ(plan.Begin(1), 1);
        plan.Asked(0, now - seconds(1) - c.firstByteWait);
        ASSERT_EQ(plan.Took(0, 0, 50, now - seconds(1)), 50);
        EXPECT_EQ(plan.Next(now), c.next);
    }
}

}  // namespace
}  // namespace tunelark
