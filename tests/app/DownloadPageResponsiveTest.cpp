// The page "下载管理" while the list is slow to answer or changes all the time: the GUI thread
// keeps answering its events, and the page's commands land once the list lets them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "app/DownloadCommands.h"
#include "app/MainWindow.h"
#include "catalog/CatalogCommandSet.h"
#include "catalog/ListHooks.h"
#include "catalog/Rows.h"
#include "tests/app/DownloadPageWait.h"
#include "tests/app/NoWindow.h"
#include "tests/app/RecordingUi.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/transfers/ListWrites.h"

namespace tunelark {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// The longest the GUI thread may go without answering while the list is locked: a thread that
// waited for the list would stop until its wait for the lock gave up (5 s), since the lock goes
// only once the GUI thread has answered; one that does not stops for far less, even on a loaded
// machine under the sanitizers.
constexpr Milliseconds kLongestGap{1500};
// How many times the GUI thread's pulse must beat while another program holds the list's write
// lock: about a second's worth, well within the list's own wait for a lock (5 s), so that every
// write of the queue waits it out rather than failing.
constexpr int kBeatsWhileLocked = 50;
constexpr int kWaitMs = 30'000;

// The GUI thread's pulse: a timer every 20 ms counts its beats and notes the longest time
// between two.
class Pulse final {
public:
    Pulse() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            longest_ = std::max(longest_, Milliseconds(now - last_));
            last_ = now;
            ++beats_;
        });
        timer_.start(20);
    }
    [[nodiscard]] Milliseconds Longest() const { return longest_; }
    [[nodiscard]] int Beats() const { return beats_; }

private:
    QTimer timer_;
    Clock::time_point last_ = Clock::now();
    Milliseconds longest_{0};
    int beats_ = 0;
};

// Shut until opened: what waits on it waits for the test, not for a time.
class Gate final {
public:
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Another program (a backup, a database browser) holding the list's write lock until told to
// let go.
class LockHolder final {
public:
    explicit LockHolder(const std::string& file)
        : thread_([this, file] {
              sqlite3* db = nullptr;
              sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
              sqlite3_busy_timeout(db, kWaitMs);
              taken_ = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
              release_.Wait();
              sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
              sqlite3_close(db);
              released_ = true;
          }) {}
    ~LockHolder() { release_.Open(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    void Release() { release_.Open(); }
    [[nodiscard]] bool Taken() const { return taken_; }
    [[nodiscard]] bool Released() const { return released_; }

private:
    Gate release_;
    std::atomic<bool> taken_{false};
    std::atomic<bool> released_{false};
    std::jthread thread_;  // last: it uses the gate
};

QString Cell(const DownloadListModel& model, int row, int column) {
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

TEST(DownloadPageResponsiveTest, AnswersWhileAnotherProgramHoldsTheListAndAPauseLandsAfter) {
    QTemporaryDir folder;
    const std::string here = folder.path().toStdString();
    const std::string file = here + "/downloads.db";
    // 64 MiB whose first 256 KiB come at once and the rest once the test is over: the download
    // runs for the whole test.
    constexpr size_t kHead = 256 * 1024;
    Gate rest;
    test::LoopbackServer server;
    const std::string bytes(16 * 1024, 'x');
    server.Routes().Get("/song.mp3", [&](const httplib::Request&, httplib::Response& reply) {
        reply.set_content_provider(
            64 << 20, "audio/mpeg", [&](size_t offset, size_t length, httplib::DataSink& sink) {
                if (offset >= kHead) rest.Wait();
                return sink.write(bytes.data(), std::min(length, bytes.size()));
            });
    });
    server.Start();
    const struct OpenAtTheEnd {  // before the server stops: its replies wait at the gate
        Gate& gate;
        ~OpenAtTheEnd() { gate.Open(); }
    } openAtTheEnd{rest};
    auto store = DownloadStore::Open(file).store;
    DownloadQueue queue(*store, 1);
    DownloadsPage page(queue);
    test::RecordingUi ui;
    FolderOpener folders(ui);
    DownloadCommands commands(page, ui, folders);
    page.show();
    DownloadEntry entry;
    entry.target = here + "/song.mp3";
    entry.address = server.Url("/song.mp3");
    const int64_t id = test::Listed(queue.Add(entry));
    ASSERT_GT(id, 0);
    const DownloadListModel& model = *page.model;
    // Running, with its size: the queue's figures reach the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Cell(model, 0, DownloadListModel::kSize).isEmpty(); },
                                kWaitMs));
    ASSERT_EQ(Cell(model, 0, DownloadListModel::kState), "下载中");

    const Pulse pulse;
    LockHolder lock(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lock.Taken(); }, kWaitMs));
    emit page.list->customContextMenuRequested(page.list->visualRect(model.index(0, 0)).center());
    page.menu->hide();
    ASSERT_TRUE(page.pause->isEnabled());
    page.pause->trigger();
    // The window goes on answering while the pause waits for the lock.
    const int before = pulse.Beats();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pulse.Beats() - before >= kBeatsWhileLocked; }, kWaitMs));
    EXPECT_EQ(Cell(model, 0, DownloadListModel::kState), "下载中") << "paused through the lock";
    lock.Release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lock.Released() && Cell(model, 0, DownloadListModel::kState) == "已暂停"; },
        kWaitMs));
    std::printf("longest gap of the GUI thread while the list was locked: %.0f ms\n",
                pulse.Longest().count());
    EXPECT_LT(pulse.Longest(), kLongestGap);
    EXPECT_EQ(store->Find(id)->state, DownloadState::Paused);
}

// Another program keeps changing a list of 10,000 entries as fast as it can: one goes, one
// comes and a hundred change state, round after round, until the page has shown five new lists.
TEST(DownloadPageResponsiveTest, AnswersWhileTenThousandEntriesChange) {
    constexpr int kEntries = 10'000;
    constexpr int kChanged = 100;
    QTemporaryDir folder;
    const std::string here = folder.path().toStdString();
    auto mine = DownloadStore::Open(here + "/downloads.db").store;
    auto other = DownloadStore::Open(here + "/downloads.db").store;
    std::vector<DownloadEntry> entries(kEntries);
    const auto add = [&](DownloadEntry& entry, int n) {
        entry.target = here + "/song" + std::to_string(n) + ".mp3";
        entry.id = 0;  // a new entry, not the one whose place it takes
        entry.id = test::Listed(other->Add(entry, {})).id;
    };
    for (int n = 0; n < kEntries; ++n) add(entries[static_cast<size_t>(n)], n);
    DownloadQueue queue(*mine, 1);
    DownloadsPage page(queue);
    page.show();
    ASSERT_TRUE(test::Settled(*page.model));
    ASSERT_EQ(page.model->rowCount(), kEntries);
    int lists = 0;
    QObject::connect(page.model, &QAbstractItemModel::rowsInserted, [&lists] { ++lists; });

    const Pulse pulse;
    std::jthread changes([&](std::stop_token stop) {
        for (int round = 0; !stop.stop_requested(); ++round) {
            const size_t oldest = static_cast<size_t>(round) % entries.size();
            (void)other->Remove(entries[oldest].id);
            add(entries[oldest], kEntries + round);
            for (int n = 0; n < kChanged; ++n) {
                DownloadEntry& changed =
                    entries[(oldest + 1 + static_cast<size_t>(n)) % entries.size()];
                changed.state = round % 2 ? DownloadState::Paused : DownloadState::Failed;
                (void)other->Update(changed);
            }
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists >= 5; }, kWaitMs)) << lists;
    changes.request_stop();
    changes.join();
    page.model->Refresh();
    ASSERT_TRUE(test::Settled(*page.model));
    // Printed, not asserted: how long applying a 10,000-row list takes depends on the machine.
    std::printf("longest gap of the GUI thread while 10,000 entries changed: %.0f ms\n",
                pulse.Longest().count());
    ASSERT_EQ(page.model->rowCount(), kEntries);
    EXPECT_EQ(page.model->EntryAt(0)->id,
              std::max_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                  return a.id < b.id;
              })->id);
}

// 全部下载 on a list of 1,000 results: the window answers while the batch lists them, and the
// page shows every one.
TEST(DownloadPageResponsiveTest, AnswersWhileAThousandRowsAreQueuedAndThePageShowsThemAll) {
    constexpr int kRows = 1000;
    QTemporaryDir folder;
    const std::string here = folder.path().toStdString();
    Gate finish;
    test::LoopbackServer server;
    server.Routes().Get("/song.mp3", [&](const httplib::Request&, httplib::Response& reply) {
        reply.set_content_provider(1 << 20, "audio/mpeg", [&](size_t, size_t, httplib::DataSink&) {
            finish.Wait();
            return false;
        });
    });
    server.Start();
    const struct OpenAtTheEnd {  // before the server stops: its replies wait at the gate
        Gate& gate;
        ~OpenAtTheEnd() { gate.Open(); }
    } openAtTheEnd{finish};
    auto store = DownloadStore::Open(here + "/downloads.db").store;
    const ServiceConfig services{server.Url(""), server.Url(""), server.Url(""), server.Url("")};
    DownloadQueue queue(*store, 1, CatalogDownloadHooks(services, false, {}));
    RowStore results(SongColumn::kCount);
    RowStore qualities(MvQualityColumn::kCount);
    MainWindow window(results, qualities, queue);
    test::NoWindow players;
    WorkerThreads workers;
    CatalogCommandSet commands(results, qualities, players, workers, queue,
                               [services] { return services; });
    for (int n = 0; n < kRows; ++n) {
        const int32_t row = results.Append(std::to_string(n + 1));
        results.SetCell(row, SongColumn::kArtist, "singer" + std::to_string(n));
        results.SetCell(row, SongColumn::kPageLink,
                        server.Url("/tool/song/?kwid=" + std::to_string(n)));
        results.SetCell(row, SongColumn::kAddress, server.Url("/song.mp3"));
    }
    window.show();
    const DownloadListModel& model = *window.Downloads().model;
    const Pulse pulse;
    commands.DownloadRows({"batch", here}, SearchMode::Music, CatalogCommands::RowChoice::All, {},
                          {});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.rowCount() == kRows && model.Settled(); }, kWaitMs * 4))
        << model.rowCount();
    std::printf("longest gap of the GUI thread while 1,000 rows were queued: %.0f ms\n",
                pulse.Longest().count());
    EXPECT_LT(pulse.Longest(), kLongestGap);
    EXPECT_EQ(store->All().size(), static_cast<size_t>(kRows));
    ASSERT_TRUE(workers.StopAndJoin(std::chrono::seconds(30)));
}

}  // namespace
}  // namespace tunelark
