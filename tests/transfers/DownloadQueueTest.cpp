/*
 * Drives a DownloadQueue, backed by a DownloadStore in a temporary folder, against local test
 * servers. The tests check the running limit and first-in order; pause, continue, retry and
 * removal; how saved files are named when results share a name; the hooks run before the commit
 * and for the proxy; and a later queue picking up unfinished downloads. Most checks read the
 * store's rows and the files on disk only after WaitUntilIdle or after the queue is destroyed.
 * Events and hooks are called from the queue's workers, so several tests share their values with
 * the test thread through atomics or a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "tests/download/DownloadTestSupport.h"
#include "tests/download/TestServer.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/transfers/ListWrites.h"
#include "transfers/DownloadQueue.h"

namespace tunelark {
namespace {

using namespace std::chrono_literals;
using test::Listed;
using test::PatternBody;
using test::ReadFile;
using test::ReportLog;
using test::ServerFaults;
using test::TempFolder;
using test::TestServer;

constexpr size_t kSize = 512 * 1024;

// A file server whose every reply takes about a quarter of a second.
std::unique_ptr<TestServer> SlowServer(const std::string& body) {
    // Callers rely on this slowness to pause, remove or close the queue while a download is still
    // receiving bytes.
    auto server = std::make_unique<TestServer>(body);
    ServerFaults faults;
    faults.slowRangeFrom = 0;
    faults.slowPause = 30ms;
    server->SetFaults(faults);
    return server;
}

// One attempt per part, a 10 ms backoff and a 2 s connect timeout make failing downloads, such as
// the unreachable proxy or the expired address below, end quickly.
DownloadSettings QuickSettings() {
    DownloadSettings settings;
    settings.partAttempts = 1;
    settings.retryBackoff = 10ms;
    settings.connectTimeout = 2s;
    return settings;
}

// Only address and target are set, so the entry keeps the default kind; tests that need a song set
// kind and pageLink themselves.
DownloadEntry FileEntry(const TestServer& server, const std::filesystem::path& file) {
    DownloadEntry entry;
    entry.address = server.Url();
    entry.target = file.string();
    return entry;
}

class DownloadQueueTest : public ::testing::Test {
protected:
    // Declared before store so the folder exists when the database opens; since members are
    // destroyed in reverse order, the store is destroyed before the folder.
    TempFolder folder;
    std::unique_ptr<DownloadStore> store = DownloadStore::Open(folder.Path() / "list.db").store;
    const std::string body = PatternBody(kSize);
};

TEST_F(DownloadQueueTest, RunsAtMostTheLimitInTheOrderAdded) {
    const auto server = SlowServer(body);
    std::atomic<int32_t> mostRunning{0};
    std::atomic<int> endedOk{0};
    DownloadEvents events;
    // Keeps the largest running count seen. On failure, compare_exchange_weak reloads seen, so the
    // loop retries until the stored peak is at least this count or the store succeeds.
    events.activity = [&](const QueueActivity& activity) {
        int32_t seen = mostRunning;
        while (activity.running > seen &&
               !mostRunning.compare_exchange_weak(seen, activity.running)) {
        }
    };
    events.ended = [&](const DownloadEnded& ended) { endedOk += ended.ok ? 1 : 0; };
    // A limit of 2 with six slow downloads makes four of them wait.
    DownloadQueue queue(*store, 2, {}, events, QuickSettings());
    std::vector<int64_t> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(Listed(
            queue.Add(FileEntry(*server, folder.Path() / ("f" + std::to_string(i) + ".bin")))));
        ASSERT_GT(ids.back(), 0);
    }
    queue.WaitUntilIdle();
    // Equal rather than at most, so both slots were filled at some point.
    EXPECT_EQ(mostRunning, 2);
    EXPECT_LE(server->PeakBodyReplies(), 2);
    EXPECT_EQ(endedOk, 6);
    int64_t previousStart = 0;
    for (int i = 0; i < 6; ++i) {
        const auto entry = store->Find(ids[i]);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->state, DownloadState::Done);
        EXPECT_EQ(entry->done, static_cast<int64_t>(kSize));
        EXPECT_EQ(entry->total, static_cast<int64_t>(kSize));
        // Start times never go down in id order, showing that waiting entries start in the order
        // they were added.
        EXPECT_GE(entry->startedMs, previousStart);
        previousStart = entry->startedMs;
        EXPECT_TRUE(ReadFile(folder.Path() / ("f" + std::to_string(i) + ".bin")) == body);
    }
}

TEST_F(DownloadQueueTest, PauseContinueAndRemove) {
    const auto server = SlowServer(body);
    // The logs before the queue: its jobs report into them until it goes.
    ReportLog reports;
    ReportLog second;
    DownloadQueue queue(*store, 3, {}, {}, QuickSettings());
    const int64_t kept =
        Listed(queue.Add(FileEntry(*server, folder.Path() / "kept.bin"), reports.Callback()));
    // Waiting for the first reported bytes makes the pause hit a running transfer rather than a
    // queued entry.
    ASSERT_TRUE(reports.WaitForBytes(1));
    ASSERT_TRUE(queue.Pause(kept));
    queue.WaitUntilIdle();
    EXPECT_EQ(store->Find(kept)->state, DownloadState::Paused);
    EXPECT_EQ(store->Find(kept)->owner.pid, 0);
    // An id the store does not hold is refused.
    EXPECT_FALSE(queue.Retry(kept + 100));
    ASSERT_TRUE(queue.Continue(kept));
    queue.WaitUntilIdle();
    EXPECT_EQ(store->Find(kept)->state, DownloadState::Done);
    EXPECT_TRUE(ReadFile(folder.Path() / "kept.bin") == body);

    const int64_t dropped =
        Listed(queue.Add(FileEntry(*server, folder.Path() / "dropped.bin"), second.Callback()));
    ASSERT_TRUE(second.WaitForBytes(1));
    ASSERT_TRUE(queue.Remove(dropped));
    queue.WaitUntilIdle();
    // Removing a running download deletes its row, and the listing below shows that no dropped.bin
    // is left behind either.
    EXPECT_FALSE(store->Find(dropped));
    // A finished download leaves the list but keeps its file.
    ASSERT_TRUE(queue.Remove(kept));
    EXPECT_TRUE(store->All().empty());
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{"kept.bin", "list.db", "list.db-shm", "list.db-wal"}));
}

// Two results that the catalogue names alike (one artist, one keyword) are two files; the same
// result again is its own file.
TEST_F(DownloadQueueTest, ResultsNamedAlikeKeepTheirOwnFiles) {
    const TestServer server(body);
    DownloadQueue queue(*store, 1, {}, {}, QuickSettings());
    const auto name = [&](const char* file) { return (folder.Path() / file).string(); };
    const auto save = [&](const char* page, const std::string& target) {
        DownloadEntry entry = FileEntry(server, target);
        // A non-empty page link makes a song, which is told apart from other results by that link;
        // an empty one makes a plain address entry.
        entry.kind = *page != 0 ? DownloadKind::Song : DownloadKind::Address;
        entry.pageLink = page;
        const int64_t id = Listed(queue.Add(entry));
        queue.WaitUntilIdle();
        EXPECT_EQ(store->Find(id)->state, DownloadState::Done) << page;
        return store->Find(id)->target;
    };
    const std::string first = name("A.MP3");
    // A file the list did not write, so the queue must pass over its name.
    std::ofstream(name("A (3).MP3")) << "not the list's";
    // The limit of 1 and the WaitUntilIdle in save make each row finish before the next starts. p1
    // takes A.MP3 and p2 gets A (2).MP3, while p1 again reuses its own file. p3 skips the foreign
    // A (3).MP3 and gets A (4).MP3, and the plain address saves under the A (2).MP3 it asked for.
    const struct {
        const char* page;
        std::string target;
        std::string saved;
    } cases[] = {
        {"p1", first, first},
        {"p2", first, name("A (2).MP3")},
        {"p1", first, first},  // the same result again
        {"p2", first, name("A (2).MP3")},
        {"p3", first, name("A (4).MP3")},            // a file the list does not know is left alone
        {"", name("A (2).MP3"), name("A (2).MP3")},  // a plain address keeps its name
    };
    for (const auto& c : cases) EXPECT_EQ(save(c.page, c.target), c.saved) << c.page;
    EXPECT_EQ(ReadFile(name("A (3).MP3")), "not the list's");
    EXPECT_TRUE(ReadFile(name("A (4).MP3")) == body);
    // A finished download whose file has gone gives its name up.
    std::filesystem::remove(first);
    // p5, a result not seen before, gets A.MP3 once that file is gone.
    EXPECT_EQ(save("p5", first), first);
}

// A download whose bytes are all in is checked while the next one fetches: the first's check
// waits until the second has begun, which with one download at a time from start to end would
// never happen.
TEST_F(DownloadQueueTest, TheCheckBeforeTheCommitLeavesTheConnectionToTheNext) {
    const TestServer server(body);
    std::mutex lock;
    std::condition_variable changed;
    std::set<std::string> begun;
    bool secondBegunDuringFirstCheck = false;
    DownloadHooks hooks;
    // Only a.bin's check waits, up to 60 s, for b.bin to begin. wait_for with a predicate returns
    // false if the time runs out, which is what the test would see if the queue kept its single
    // slot during the check.
    hooks.beforeCommit = [&](const DownloadEntry& entry, const std::filesystem::path&,
                             std::stop_token, CheckedFile&) {
        if (std::filesystem::path(entry.target).filename() == "a.bin") {
            std::unique_lock held(lock);
            secondBegunDuringFirstCheck =
                changed.wait_for(held, 60s, [&] { return begun.count("b.bin") > 0; });
        }
        return CommitStep{};
    };
    DownloadEvents events;
    // Records each begun file under the lock, then notifies after releasing it so the waiting
    // check can wake.
    events.began = [&](int64_t, const std::filesystem::path& file, const JobBeginning&) {
        {
            std::lock_guard held(lock);
            begun.insert(file.filename().string());
        }
        changed.notify_all();
    };
    // With a limit of one, b.bin can begin only if a.bin gave its slot up before its check ended.
    DownloadQueue queue(*store, 1, hooks, events, QuickSettings());
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
        DownloadEntry entry = FileEntry(server, folder.Path() / name);
        entry.kind = DownloadKind::Song;
        entry.pageLink = name;
        ASSERT_GT(Listed(queue.Add(entry)), 0);
    }
    queue.WaitUntilIdle();
    EXPECT_TRUE(secondBegunDuringFirstCheck);
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
        EXPECT_TRUE(ReadFile(folder.Path() / name) == body) << name;
    }
}

// A file given another name before it is committed (its real extension) keeps clear of the file
// another result saved under that name, as the name it was added under does.
TEST_F(DownloadQueueTest, ANameChangedBeforeTheCommitKeepsClearOfAnotherResultsFile) {
    const TestServer server(body);
    DownloadHooks hooks;
    hooks.beforeCommit = [](const DownloadEntry& entry, const std::filesystem::path&,
                            std::stop_token, CheckedFile& found) {
        // Swaps the extension after the last dot, so A.MP3 becomes A.M4A; name clashes must then
        // be checked against the changed name.
        found.target = entry.target.substr(0, entry.target.rfind('.')) + ".M4A";
        return CommitStep{};
    };
    DownloadQueue queue(*store, 1, hooks, {}, QuickSettings());
    const auto name = [&](const char* file) { return (folder.Path() / file).string(); };
    const auto save = [&](const char* page) {
        DownloadEntry entry = FileEntry(server, name("A.MP3"));
        entry.kind = DownloadKind::Song;
        entry.pageLink = page;
        const int64_t id = Listed(queue.Add(entry));
        queue.WaitUntilIdle();
        EXPECT_EQ(store->Find(id)->state, DownloadState::Done) << page;
        return store->Find(id)->target;
    };
    EXPECT_EQ(save("p1"), name("A.M4A"));
    // The second result moves to A (2).M4A, counted against the changed name, and p1 again reuses
    // A.M4A.
    EXPECT_EQ(save("p2"), name("A (2).M4A"));
    EXPECT_EQ(save("p1"), name("A.M4A"));  // the same result again
    EXPECT_TRUE(ReadFile(name("A.M4A")) == body);
    EXPECT_TRUE(ReadFile(name("A (2).M4A")) == body);
    EXPECT_FALSE(std::filesystem::exists(name("A.MP3")));
}

// The proxy is asked for as each download starts, so that a changed setting reaches the next
// one: the first goes to a proxy that nothing listens on and fails naming it; the next goes
// direct.
TEST_F(DownloadQueueTest, EachDownloadTakesTheProxyChosenWhenItStarts) {
    const TestServer server(body);
    const std::string closed = test::ClosedPortUrl("");
    std::mutex lock;
    ProxySettings chosen{ProxyMode::Manual, closed, "", ""};
    std::string reason;
    DownloadHooks hooks;
    // Called as each download starts; it returns a copy of whatever chosen holds at that moment,
    // read under the same lock the test uses to change it.
    hooks.proxy = [&] {
        const std::lock_guard guard(lock);
        return chosen;
    };
    DownloadEvents events;
    events.ended = [&](const DownloadEnded& ended) {
        const std::lock_guard guard(lock);
        reason = ended.reason;
    };
    DownloadQueue queue(*store, 1, hooks, events, QuickSettings());
    const int64_t first = Listed(queue.Add(FileEntry(server, folder.Path() / "a.bin")));
    queue.WaitUntilIdle();
    EXPECT_EQ(store->Find(first)->state, DownloadState::Failed);
    {
        const std::lock_guard guard(lock);
        // The failure reason has to name the proxy URL that could not be reached.
        EXPECT_NE(reason.find("the proxy " + closed + " cannot be reached"), std::string::npos)
            << reason;
        // Default settings, which send the next download direct.
        chosen = {};
    }
    const int64_t second = Listed(queue.Add(FileEntry(server, folder.Path() / "b.bin")));
    queue.WaitUntilIdle();
    EXPECT_EQ(store->Find(second)->state, DownloadState::Done);
    EXPECT_TRUE(ReadFile(folder.Path() / "b.bin") == body);
}

// The program closing stops what runs; the next one continues it and what waited, in order.
TEST_F(DownloadQueueTest, WhatRanOrWaitedContinuesAtTheNextStart) {
    const auto server = SlowServer(body);
    std::vector<int64_t> ids;
    {
        ReportLog first;
        // Destroyed at the end of this block while a.bin still runs, as when the program closes;
        // first is declared before it so its log outlives the queue's jobs.
        DownloadQueue queue(*store, 1, {}, {}, QuickSettings());
        ids.push_back(
            Listed(queue.Add(FileEntry(*server, folder.Path() / "a.bin"), first.Callback())));
        ids.push_back(Listed(queue.Add(FileEntry(*server, folder.Path() / "b.bin"))));
        ids.push_back(Listed(queue.Add(FileEntry(*server, folder.Path() / "c.bin"))));
        ASSERT_TRUE(first.WaitForBytes(1));
    }
    // The interrupted download stays Running in the store and the waiting ones stay Queued, but no
    // process owns any of them any more.
    EXPECT_EQ(store->Find(ids[0])->state, DownloadState::Running);
    EXPECT_EQ(store->Find(ids[1])->state, DownloadState::Queued);
    for (const int64_t id : ids) EXPECT_EQ(store->Find(id)->owner.pid, 0);
    DownloadQueue next(*store, 1, {}, {}, QuickSettings());
    // All three unowned entries are taken; a second call finds none left.
    EXPECT_EQ(next.ContinueOrphans(), 3);
    EXPECT_EQ(next.ContinueOrphans(), 0);
    next.WaitUntilIdle();
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        EXPECT_TRUE(ReadFile(folder.Path() / name) == body) << name;
    for (const int64_t id : ids) EXPECT_EQ(store->Find(id)->state, DownloadState::Done);
}

// A failed song stays failed until retried; the retry resolves its page link again.
TEST_F(DownloadQueueTest, RetryOfAFailedSongAsksForAFreshAddress) {
    const auto server = std::make_unique<TestServer>(body);
    std::atomic<int> resolves{0};
    DownloadHooks hooks;
    // Counts calls and gives the server URL only for page-7; any other link gets an empty address.
    hooks.freshAddress = [&](const DownloadEntry& entry) -> Text {
        ++resolves;
        return entry.pageLink == "page-7" ? server->Url() : "";
    };
    std::vector<std::string> reasons;
    DownloadEvents events;
    events.ended = [&](const DownloadEnded& ended) { reasons.push_back(ended.reason); };
    DownloadQueue queue(*store, 3, hooks, events, QuickSettings());
    DownloadEntry song = FileEntry(*server, folder.Path() / "song.mp3");
    song.kind = DownloadKind::Song;
    song.pageLink = "page-7";
    // An address the first attempt cannot fetch, so the song fails before any retry.
    song.address = "http://127.0.0.1:1/expired.mp3";
    ReportLog rows;
    const int64_t id = Listed(queue.Add(song, rows.Callback()));
    EXPECT_EQ(rows.WaitForEnd(), kReportFailed);
    queue.WaitUntilIdle();
    EXPECT_EQ(store->Find(id)->state, DownloadState::Failed);
    EXPECT_NE(store->Find(id)->reason, "");
    // The first failure does not resolve the page link; only Retry does, and the fresh address
    // then replaces the stored one.
    EXPECT_EQ(resolves, 0);
    ASSERT_TRUE(queue.Retry(id));
    queue.WaitUntilIdle();
    EXPECT_EQ(resolves, 1);
    EXPECT_EQ(store->Find(id)->state, DownloadState::Done);
    EXPECT_EQ(store->Find(id)->address, server->Url());
    EXPECT_TRUE(ReadFile(folder.Path() / "song.mp3") == body);
    // One ended event per attempt: a reason for the failure and an empty one for the success.
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_NE(reasons[0], "");
    EXPECT_EQ(reasons[1], "");
}

}  // namespace
}  // namespace tunelark
