/*
 * Tests how download progress becomes row status text. ProgressPercent rounds down, and each
 * status text is GBK. RowProgress hands out a callback bound to one row id that writes the status
 * cell of that row. The fixture holds a three-row song list and a one-row quality list, each with
 * a RowProgress on its own status column. The tests check that reports stay on their row and are
 * dropped for rows that are gone or came later.
 */
#include <gtest/gtest.h>

#include "catalog/RowStatus.h"
#include "catalog/Rows.h"
#include "platform/RowStore.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

// The GBK "downloading" text with the percent appended, as a row shows it while bytes arrive.
Text Downloading(int percent) {
    return Utf8ToGbk("下载中" + std::to_string(percent) + "%");
}

// Status 1 is progress, 0 is done and -1 is failed. While in progress, done is divided by total as
// a double, then multiplied by 100 and truncated. So 1,048,576 of 3,000,000 gives 0.3495, then
// 34.95, then 34. Done is always 100, including an empty file, and failure is 0.
TEST(ProgressPercent, DividesFirstThenScalesAndCuts) {
    const struct {
        int32_t status;
        int64_t total;
        int64_t done;
        int64_t percent;
    } cases[] = {
        {1, 100, 57, 56},  // 0.57 * 100 is just below 57
        {1, 3'000'000, 1'048'576, 34},
        {1, 1000, 379, 37},
        {1, 4'000'000'000LL, 3'000'000'000LL, 75},  // beyond 32 bits
        {1, 7, 7, 100},
        {0, 3'000'000, 3'000'000, 100},
        {-1, 0, 0, 0},
        {0, 0, 0, 100},  // an empty file is complete
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressPercent(c.status, c.total, c.done), c.percent)
            << c.done << "/" << c.total;
    }
}

TEST(RowStatus, TextsAreGbk) {
    EXPECT_EQ(kPlayingText, Utf8ToGbk("解析成功，播放中"));
    EXPECT_EQ(kResolveFailedText, Utf8ToGbk("解析失败，请重试！"));
    EXPECT_EQ(kResolvedText, Utf8ToGbk("解析完成"));
    EXPECT_EQ(DownloadingText(34), Downloading(34));
    EXPECT_EQ(kDoneText, Utf8ToGbk("下载完成"));
    EXPECT_EQ(kDownloadFailedText, Utf8ToGbk("下载失败，请重试！"));
}

class RowProgressTest : public ::testing::Test {
protected:
    RowProgressTest() {
        for (int i = 0; i < 3; ++i) songs_.Append(std::to_string(i + 1));
        qualities_.Append("720p");
    }

    RowStore songs_{SongColumn::kCount};
    RowStore qualities_{MvQualityColumn::kCount};
    RowProgress songProgress_{songs_, SongColumn::kStatus};
    RowProgress mvProgress_{qualities_, MvQualityColumn::kStatus};
};

TEST_F(RowProgressTest, ASongRowCountsUpToDone) {
    ProgressCallback report = songProgress_.ForRowId(songs_.RowId(1));
    // 1,048,576 of 3,000,000 bytes is 34.95%, shown as 34.
    report(1, 1, 3'000'000, 1'048'576);
    EXPECT_EQ(songs_.Cell(1, SongColumn::kStatus), Downloading(34));
    // Every byte is there, but the file is being checked: not done yet.
    report(1, 1, 3'000'000, 3'000'000);
    EXPECT_EQ(songs_.Cell(1, 5), Downloading(100));
    // Only status 0 turns the cell into the done text; the other rows stay empty.
    report(1, 0, 3'000'000, 3'000'000);
    EXPECT_EQ(songs_.Cell(1, 5), Utf8ToGbk("下载完成"));
    EXPECT_EQ(songs_.Cell(0, 5), "");
    EXPECT_EQ(songs_.Cell(2, 5), "");
}

TEST_F(RowProgressTest, AFailureSaysSo) {
    ProgressCallback report = mvProgress_.ForRowId(qualities_.RowId(0));
    report(3, 1, 100, 40);
    // The failure report replaces the 40% shown by the earlier progress report.
    report(3, -1, 0, 0);
    EXPECT_EQ(qualities_.Cell(0, MvQualityColumn::kStatus), Utf8ToGbk("下载失败，请重试！"));
}

TEST_F(RowProgressTest, TwoDownloadsEachKeepTheirOwnRow) {
    ProgressCallback first = songProgress_.ForRowId(songs_.RowId(0));
    ProgressCallback second = songProgress_.ForRowId(songs_.RowId(2));
    first(1, 1, 100, 10);
    second(2, 1, 100, 90);
    first(1, 1, 100, 20);
    EXPECT_EQ(songs_.Cell(0, 5), Downloading(20));
    EXPECT_EQ(songs_.Cell(2, 5), Downloading(90));
    EXPECT_EQ(qualities_.Cell(0, 2), "") << "a song report never reaches the quality list";
}

TEST_F(RowProgressTest, ReportsForARemovedRowAreDropped) {
    // The callback keeps a row id, not a position. After Clear and three new rows, that id matches
    // none of them, so the report must land nowhere.
    ProgressCallback report = songProgress_.ForRowId(songs_.RowId(1));
    songs_.Clear();  // a new search
    for (int i = 0; i < 3; ++i) songs_.Append("new " + std::to_string(i));
    report(1, 1, 100, 100);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(songs_.Cell(row, 5), "") << row;
}

TEST_F(RowProgressTest, ARowThatDidNotExistGetsNothing) {
    // The id is asked for while only three rows exist. The appended rows reach position 7 later
    // but must not receive this report.
    ProgressCallback report = songProgress_.ForRowId(songs_.RowId(7));
    songs_.Append("4");
    songs_.Append("5");
    songs_.Append("6");
    songs_.Append("7");
    songs_.Append("8");
    report(1, 1, 100, 50);
    for (int row = 0; row < songs_.RowCount(); ++row) EXPECT_EQ(songs_.Cell(row, 5), "") << row;
}

}  // namespace
}  // namespace tunelark
