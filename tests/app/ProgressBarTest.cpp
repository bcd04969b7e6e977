#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "app/DownloadsPage.h"
#include "app/ProgressDelegate.h"
#include "app/TransferText.h"
#include "tests/app/DownloadPageWait.h"
#include "tests/app/WithSkin.h"
#include "tests/transfers/ListWrites.h"

namespace tunelark {
namespace {

TEST(TransferTextTest, SpeedWithTheTimeLeftAtIt) {
    constexpr int64_t kMiB = 1024 * 1024;
    struct Case {
        double bytesPerSecond;
        int64_t done;
        int64_t total;
        const char* text;
    };
    const Case cases[] = {
        {2.1 * kMiB, 0, static_cast<int64_t>(2.1 * kMiB * 12), "2.1 MB/s · 0:12"},
        {1024, 0, 1024 * 3723, "1.0 kB/s · 1:02:03"},
        {1024, 1024 * 60, 1024 * 120, "1.0 kB/s · 1:00"},
        // A part of a second left is a second.
        {1024, 1000, 1001, "1.0 kB/s · 0:01"},
        {1024, 10, 10, "1.0 kB/s · 0:00"},
        // Without a length nothing is left to count: the speed alone.
        {1024, 10, 0, "1.0 kB/s"},
        {0, 0, 100, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpeedText(c.bytesPerSecond, c.done, c.total), QString::fromUtf8(c.text))
            << c.text;
    }
}

// 下载管理's 进度 column under the skin: a bar drawn by the style, filled as far as the download
// is, with the percentage inside; a download of unknown length shows no bar.
using ProgressBarTest = test::WithSkin;

TEST_F(ProgressBarTest, TheProgressColumnDrawsABarWithThePercentage) {
    QTemporaryDir folder;
    auto store = DownloadStore::InMemory();
    const std::pair<int64_t, int64_t> figures[] = {{3072, 3072}, {0, 0}, {1536, 3072}};
    for (const auto& [done, total] : figures) {
        DownloadEntry entry;
        entry.target = folder.path().toStdString() + "/" + std::to_string(done) + ".mp3";
        entry.id = test::Listed(store->Add(entry, {})).id;
        entry.state = DownloadState::Paused;
        entry.done = done;
        entry.total = total;
        ASSERT_TRUE(test::Written(store->Update(entry)));
    }
    DownloadQueue queue(*store, 1);
    DownloadsPage page(queue);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(test::Settled(*page.model));
    ASSERT_EQ(page.model->rowCount(), 3);  // newest first

    auto* delegate = qobject_cast<ProgressDelegate*>(
        page.list->itemDelegateForColumn(DownloadListModel::kProgress));
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(page.list);
    option.widget = page.list;
    const QModelIndex half = page.model->index(0, DownloadListModel::kProgress);
    const auto bar = delegate->Bar(option, half);
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(bar->progress, 50);
    EXPECT_EQ(bar->text, "50%");
    EXPECT_TRUE(bar->textVisible);
    EXPECT_FALSE(delegate->Bar(option, page.model->index(1, DownloadListModel::kProgress)));
    // The result rows' "下载中51%" is text; only this column holds a bar.
    EXPECT_FALSE(delegate->Bar(option, page.model->index(0, DownloadListModel::kName)));

    // Drawn: the filled half in the highlight colour, the rest not.
    const QRect cell = page.list->visualRect(half);
    const QImage drawn = page.list->viewport()->grab(cell).toImage();
    const QColor fill = page.list->palette().color(QPalette::Highlight);
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <
               90;
    };
    const int y = drawn.height() / 2;
    EXPECT_TRUE(near(drawn.pixelColor(drawn.width() / 8, y), fill));
    EXPECT_FALSE(near(drawn.pixelColor(drawn.width() * 7 / 8, y), fill));

    // A whole bar's percentage stands out from the fill in the highlighted text's colour.
    const QModelIndex whole = page.model->index(2, DownloadListModel::kProgress);
    const QImage full = page.list->viewport()->grab(page.list->visualRect(whole)).toImage();
    const QColor text = page.list->palette().color(QPalette::HighlightedText);
    int textPixels = 0;
    for (int x = full.width() / 4; x < full.width() * 3 / 4; ++x) {
        for (int row = full.height() / 4; row < full.height() * 3 / 4; ++row) {
            textPixels += near(full.pixelColor(x, row), text) ? 1 : 0;
        }
    }
    EXPECT_GT(textPixels, 5);
}

}  // namespace
}  // namespace tunelark
