#include <gtest/gtest.h>

#include "transfers/ListWriteProblem.h"

namespace tunelark {
namespace {

// A full disk fails every write after the first: the first is said, once in a run, and what
// the writes made still comes through.
TEST(ListWriteProblemTest, TheFirstFailureIsSaidOnceInARun) {
    ListWriteProblem problem;
    EXPECT_FALSE(problem.TakeToSay());
    problem.Note(std::nullopt);
    EXPECT_EQ(problem.Note(OrFailure<int>(7)), 7);
    EXPECT_FALSE(problem.TakeToSay());

    problem.Note(Failure::Failed("first"));
    EXPECT_EQ(problem.Note(OrFailure<int>(Failure::Failed("second"))), std::nullopt);
    const StepFailure said = problem.TakeToSay();
    ASSERT_TRUE(said);
    EXPECT_EQ(said->reason, "first");
    EXPECT_FALSE(problem.TakeToSay());

    problem.Note(Failure::Failed("third"));
    EXPECT_FALSE(problem.TakeToSay());
}

}  // namespace
}  // namespace tunelark
