/*
 * Tests how a stop request reaches code that is never handed a token. CurrentStop() answers for
 * the innermost StopScope on the calling thread. Scopes nest like a stack per thread, so leaving
 * one brings back the scope outside it, and a new thread sees none of them. WorkerThreads runs
 * each started task inside a scope of that task's own token, and StopSwitch hands out tokens that
 * one raise stops together.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include "platform/Stop.h"
#include "platform/WorkerThreads.h"

namespace tunelark {
namespace {

using namespace std::chrono_literals;

// Runs the query on a new thread and joins it before the answer is read. The answer starts as
// true, so a false result can only come from that thread's own CurrentStop.
bool StopRequestedOnAnotherThread() {
    bool answer = true;
    std::thread([&answer] { answer = CurrentStop().stop_requested(); }).join();
    return answer;
}

bool StopRequested() {
    return CurrentStop().stop_requested();
}

TEST(StopScope, AnswersFromTheInnermostScopeOfTheCallingThreadOnly) {
    EXPECT_FALSE(StopRequested()) << "no scope";
    EXPECT_FALSE(CurrentStop().stop_possible()) << "no scope: nothing can ask";
    std::stop_source outer;
    outer.request_stop();
    {
        const StopScope outerScope(outer.get_token());
        EXPECT_TRUE(StopRequested());
        // The outer stop is already requested, yet a new thread does not see it, because scopes
        // belong to the thread that made them.
        EXPECT_FALSE(StopRequestedOnAnotherThread());
        std::stop_source inner;
        {
            const StopScope innerScope(inner.get_token());
            EXPECT_FALSE(StopRequested()) << "the inner scope rules";
            inner.request_stop();
            EXPECT_TRUE(StopRequested());
        }
        // This scope is made after the inner one has ended, so it sees only its own unstopped
        // token and not the stop left behind on the inner source.
        std::stop_source fresh;
        {
            const StopScope freshScope(fresh.get_token());
            EXPECT_FALSE(StopRequested());
        }
        EXPECT_TRUE(StopRequested()) << "the outer scope is back";
    }
    EXPECT_FALSE(StopRequested()) << "no scope again";
}

TEST(StopScope, EachWorkerRunsInAScopeOfItsOwnStopToken) {
    WorkerThreads workers;
    std::latch started(2);
    std::atomic<int> stoppedWorkers{0};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(workers.Start([&](std::stop_token) {
            const bool stoppedEarly = StopRequested();
            started.count_down();
            // The work never looks at its token: only the scope tells it to end.
            std::mutex lock;
            std::condition_variable_any never;
            std::unique_lock held(lock);
            // The predicate is always false, so only a stop on the scope's token ends this wait.
            // StopAndJoin ending it shows that the worker's scope carries the worker's token.
            never.wait(held, CurrentStop(), [] { return false; });
            // Only workers that were unstopped on entry are counted. A count of 2 therefore means
            // both workers ran unstopped and were then ended by StopAndJoin.
            if (!stoppedEarly) ++stoppedWorkers;
        }));
    }
    started.wait();
    EXPECT_FALSE(StopRequested()) << "the starting thread is not in a worker's scope";
    EXPECT_TRUE(workers.StopAndJoin(5s));
    EXPECT_EQ(stoppedWorkers.load(), 2);
    EXPECT_FALSE(StopRequested());
}

// A raise stops every token handed out since the last lowering, and only those; a lowering
// leaves the stopped tokens stopped, so a request that met a stop ends whatever came after.
TEST(StopSwitch, ARaiseStopsTheTokensOfItsTimeAndALoweringStartsFreshOnes) {
    StopSwitch stop;
    const std::stop_token first = stop.Token();
    const std::stop_token alsoFirst = stop.Token();
    EXPECT_FALSE(first.stop_requested());
    stop.Set(false);  // lowered already: nothing changes
    // Set(false) on a switch that is already lowered keeps handing out the same token, so no new
    // stop source is made.
    EXPECT_EQ(stop.Token(), first);

    stop.Set(true);
    EXPECT_TRUE(first.stop_requested());
    EXPECT_TRUE(alsoFirst.stop_requested());
    EXPECT_TRUE(stop.Token().stop_requested()) << "taken while raised";
    stop.Set(true);  // raised already: the same stop
    EXPECT_EQ(stop.Token(), first);

    stop.Set(false);
    const std::stop_token second = stop.Token();
    EXPECT_FALSE(second.stop_requested());
    EXPECT_TRUE(first.stop_requested()) << "a stop is never taken back";
    stop.Set(true);
    EXPECT_TRUE(second.stop_requested());
}

}  // namespace
}  // namespace tunelark
