/*
 * Checks ParseItemRanges and PickItems together through Pick. A comma list of 1-based numbers,
 * ranges or "all" becomes 0-based indices in ascending order without repeats. Bad text, zero,
 * numbers above kMost or past the result count give a Failure whose reason is matched by
 * substring.
 */
#include <gtest/gtest.h>

#include "cli/ItemRanges.h"

namespace tunelark::cli {
namespace {

// Upper bound handed to the parser; 1000000 is one past it and is rejected.
constexpr int32_t kMost = 999'999;

// The 0-based indices ITEMS picks of `found` results, or the problem with it.
OrFailure<std::vector<size_t>> Pick(const std::string& items, size_t found) {
    auto parsed = ParseItemRanges(items, kMost);
    // A parse failure is returned as is, before any picking against `found`.
    if (auto* problem = std::get_if<Failure>(&parsed)) return std::move(*problem);
    return PickItems(std::get<ItemRanges>(parsed), found);
}

TEST(ItemRangesTest, PicksNumbersRangesAndAllInTheListsOrderEachOnce) {
    const struct {
        const char* items;
        size_t found;
        std::vector<size_t> picked;
    } cases[] = {
        {"3", 40, {2}},  {"1-5,8", 40, {0, 1, 2, 3, 4, 7}}, {"8,1-3,2", 40, {0, 1, 2, 7}},
        {"4-4", 4, {3}}, {"all", 4, {0, 1, 2, 3}},          {"all", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        const auto picked = Pick(c.items, c.found);
        ASSERT_TRUE(std::holds_alternative<std::vector<size_t>>(picked))
            << std::get<Failure>(picked).reason;
        EXPECT_EQ(std::get<std::vector<size_t>>(picked), c.picked);
    }
}

TEST(ItemRangesTest, SaysWhatIsWrongWithItemsThatNameNoResults) {
    const struct {
        const char* items;
        const char* problem;
    } cases[] = {
        {"", "no results named"},
        {"3-1", "\"3-1\" runs backwards; write 1-3"},
        {"0", "\"0\" is not a result number"},
        {"abc", "\"abc\" is not a result number"},
        {"1,,2", "an empty item in \"1,,2\""},
        {"1,", "an empty item"},
        {"1-", "\"1-\" is not a result number"},
        {"-2", "\"-2\" is not a result number"},
        {"1 ,2", "\"1 \" is not a result number"},
        {"+1", "\"+1\" is not a result number"},
        {"1000000", "\"1000000\" is not a result number from 1 to 999999"},
        {"all,2", "\"all\" is not a result number"},
        {"1-50", "result 41 not found; the search gave 40"},
        {"45,2", "result 45 not found; the search gave 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        const auto picked = Pick(c.items, 40);
        ASSERT_TRUE(std::holds_alternative<Failure>(picked));
        EXPECT_NE(std::get<Failure>(picked).reason.find(c.problem), std::string::npos)
            << std::get<Failure>(picked).reason;
    }
}

}  // namespace
}  // namespace tunelark::cli
