#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "standin/ResolveGate.h"
#include "standin/TokenBucket.h"

namespace tunelark::standin {
namespace {

using std::chrono::milliseconds;

TokenBucket::Clock::time_point At(int64_t ms) {
    return TokenBucket::Clock::time_point{} + milliseconds(ms);
}

struct BucketCase {
    const char* name;
    int64_t burst;
    int64_t refillMs;
    std::vector<int64_t> arrivals;  // ms, in order, from a full bucket at 0 ms
    std::string answers;            // one a request: 'Y' taken, 'N' refused
};

TEST(TokenBucket, AnswersArrivalsAsTheBucketAllows) {
    const BucketCase cases[] = {
        {"StartsFullThenRefuses", 3, 0, {0, 0, 0, 0}, "YYYN"},
        {"NoRefillGivesNothingBack", 1, 0, {0, 1'000'000}, "YN"},
        {"OneTokenBackPerRefill", 2, 100, {0, 0, 0, 99, 100, 150, 200}, "YYNNYNY"},
        // The 50 ms beyond the two tokens earned by 250 count towards the third.
        {"PartOfARefillIsKept", 3, 100, {0, 0, 0, 250, 250, 250, 299, 300}, "YYYYYNNY"},
        {"LongIdleRefillsToTheBurstOnly", 2, 10, {0, 0, 0, 9'999, 9'999, 9'999}, "YYNYYN"},
        // Full from 0 to 500: the wait for the next token starts when one is taken.
        {"AFullBucketSavesNoTime", 1, 100, {500, 599, 600}, "YNY"},
    };
    for (const BucketCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.arrivals.size(), c.answers.size());
        TokenBucket bucket(c.burst, milliseconds(c.refillMs), At(0));
        std::string answers;
        for (const int64_t ms : c.arrivals) answers += bucket.Take(At(ms)) ? 'Y' : 'N';
        EXPECT_EQ(answers, c.answers);
    }
}

TEST(ResolveGate, LimitsUntilLiftedAndLogsOnceEachLine) {
    ResolveGate gate;
    EXPECT_TRUE(gate.Admit(At(0)));  // no limit at first
    gate.Limit(1, milliseconds(0), At(10));
    EXPECT_TRUE(gate.Admit(At(10)));
    EXPECT_FALSE(gate.Admit(At(20)));
    gate.Limit(0, milliseconds(0), At(30));
    EXPECT_TRUE(gate.Admit(At(30)));

    gate.Record(At(1234), "song", "228901", 200);
    gate.Record(At(1240), "mv", "50\t01\n", 429);  // a decoded id cannot break the line
    EXPECT_EQ(gate.TakeLog(), "1234\tsong\t228901\t200\n1240\tmv\t50 01 \t429\n");
    EXPECT_EQ(gate.TakeLog(), "");
}

}  // namespace
}  // namespace tunelark::standin
