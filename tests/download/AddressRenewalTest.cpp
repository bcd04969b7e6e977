/*
 * Tests AddressRenewal, which is called when a job's address answers with an expiry (HTTP 403): it
 * asks a callback for a fresh address, checks the fresh address against the job's file length and
 * ETag, and reports a RenewalEnd to the caller's callback. RenewalBench builds one renewal for the
 * test server's "/dead.bin", counts how often the fresh-address callback runs, and keeps every
 * reported end under a mutex, so that several worker threads may renew at once. The tests go
 * through the possible answers of the callback, check that workers which met the same expiry share
 * a single request and that renewals are limited while no byte arrives, and check that a halt ends
 * a callback that would otherwise not return.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "download/AddressRenewal.h"
#include "platform/Stop.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/download/TestServer.h"

namespace tunelark {
namespace {

// The file length given to the renewal: a server holding PatternBody(kRenewalFile) counts as the
// same file, and one holding kRenewalFile + 1 bytes counts as another version.
constexpr int64_t kRenewalFile = 3000;
// The failure that each Renew reports as the cause; its "HTTP 403" appears in the failure reasons
// checked below.
const FetchOutcome kExpired{FetchEnd::Failed, 0, "HTTP 403", 403};

// A renewal of a job writing the test server's file (its ETag kept), and what it told the job.
class RenewalBench {
public:
    // When `mayStartOver` is set, a non-empty StartOverJob (NoSuccessor) is handed over, so that
    // an end reporting another version also carries the address to start over from.
    explicit RenewalBench(test::TestServer& server, FreshAddress fresh, bool mayStartOver = false)
        : renewal_(server.Url("/dead.bin"), CountCalls(std::move(fresh)),
                   mayStartOver ? StartOverJob(NoSuccessor) : StartOverJob(), 0, {test::kTag, {}},
                   kRenewalFile, Settings(), halt_) {}

    [[nodiscard]] bool Renew(uint64_t seen) {
        return renewal_.Renew(seen, kExpired, [this](RenewalEnd end) {
            // Only an end with neither a failure nor another version counts as renewed; the lock
            // is there because workers on several threads may report ends at once.
            const bool renewed = !end.failure && !end.otherVersion;
            std::lock_guard lock(mutex_);
            ends_.push_back(std::move(end));
            return renewed;
        });
    }
    [[nodiscard]] RenewalEnd LastEnd() const {
        std::lock_guard lock(mutex_);
        // With no end reported yet, a default RenewalEnd is returned, which has no failure.
        return ends_.empty() ? RenewalEnd() : ends_.back();
    }
    [[nodiscard]] int Asked() const { return asked_.load(); }
    AddressRenewal& Renewal() { return renewal_; }
    StopSwitch& Halt() { return halt_; }

private:
    static DownloadSettings Settings() {
        DownloadSettings settings;
        // A 1 ms backoff keeps retries against dead addresses from slowing the tests.
        settings.retryBackoff = std::chrono::milliseconds(1);
        return settings;
    }
    // A start-over that always fails with Cancelled; the tests only need a StartOverJob to be
    // present, not to run successfully.
    static OrFailure<std::unique_ptr<DownloadJob>> NoSuccessor(const Text&, int32_t) {
        return Failure::Cancelled();
    }
    FreshAddress CountCalls(FreshAddress fresh) {
        return [this, fresh = std::move(fresh)] {
            // The counter is atomic because the callback may run on any worker's thread.
            ++asked_;
            return fresh();
        };
    }

    std::atomic<int> asked_{0};
    mutable std::mutex mutex_;
    std::vector<RenewalEnd> ends_;
    // Declared before renewal_, so it is constructed before it is passed to renewal_'s
    // constructor.
    StopSwitch halt_;
    AddressRenewal renewal_;  // last: its callback's thread goes first
};

std::string FailureOf(const RenewalEnd& end) {
    // Gives an empty string when there is no failure, so that find("") in the cases matches at
    // position 0.
    return end.failure ? end.failure->reason : std::string();
}

TEST(AddressRenewalTest, AFreshAddressIsTakenOnlyWhenItLeadsToTheSameFile) {
    test::TestServer server(test::PatternBody(kRenewalFile));
    // Both dead paths answer as expired, while "/fresh.bin" serves the same bytes under kTag.
    server.SetFaults({.etag = test::kTag, .deadPaths = {"/dead.bin", "/dead-too.bin"}});
    test::TestServer longer(test::PatternBody(kRenewalFile + 1));
    test::TestServer retagged(test::PatternBody(kRenewalFile));
    retagged.SetFaults({.etag = "\"v2\""});
    const std::string otherVersion =
        "the fresh address leads to another version of the file; run the download again to "
        "start it over";
    const struct {
        const char* name;
        std::string fresh;  // what the callback answers
        bool mayStartOver;
        bool renewed;
        int asked;
        std::string failure;
        bool otherVersion;
    } cases[] = {
        {"the same file", server.Url("/fresh.bin"), false, true, 1, "", false},
        {"none found", "", false, false, 1,
         "the address is dead (HTTP 403) and no fresh one was found", false},
        {"expired as well: asked again once", server.Url("/dead-too.bin"), false, false, 2,
         "(after 2 fresh addresses)", false},
        {"another length: start over", longer.Url(), true, false, 1, "", true},
        {"another ETag: start over", retagged.Url(), true, false, 1, "", true},
        {"another version, no start over", longer.Url(), false, false, 1, otherVersion, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenewalBench bench(
            server, [&c] { return Text(c.fresh); }, c.mayStartOver);
        EXPECT_EQ(bench.Renew(0), c.renewed);
        EXPECT_EQ(bench.Asked(), c.asked);
        const RenewalEnd end = bench.LastEnd();
        EXPECT_NE(FailureOf(end).find(c.failure), std::string::npos) << FailureOf(end);
        // find("") always matches, so this line is what checks that no failure is reported when
        // none is expected.
        EXPECT_EQ(c.failure.empty(), !end.failure);
        EXPECT_EQ(end.otherVersion, c.otherVersion);
        // The start-over address is set only for another version when starting over is allowed,
        // and it is then the fresh answer itself.
        EXPECT_EQ(end.startOver, c.otherVersion && c.mayStartOver ? c.fresh : Text());
        EXPECT_EQ(bench.Renewal().Generation(), c.renewed ? 1U : 0U);
        EXPECT_EQ(bench.Renewal().Address(), c.renewed ? c.fresh : server.Url("/dead.bin"));
    }
}

TEST(AddressRenewalTest, WorkersRenewOnceAndAtMostTwiceInARowWithoutAByte) {
    test::TestServer server(test::PatternBody(kRenewalFile));
    server.SetFaults({.etag = test::kTag, .deadPaths = {"/dead.bin"}});
    RenewalBench bench(server, [&server] { return Text(server.Url("/fresh.bin")); });
    // Workers that met the same expiry: one asks, all go on with its answer.
    std::vector<std::future<bool>> workers;
    for (int i = 0; i < 3; ++i) {
        workers.push_back(std::async(std::launch::async, [&bench] { return bench.Renew(0); }));
    }
    for (auto& worker : workers) EXPECT_TRUE(worker.get());
    // The three workers all saw generation 0, so only one of them asks and the others reuse its
    // answer.
    EXPECT_EQ(bench.Asked(), 1);
    // No byte from the fresh address either: one more, then the job fails without asking.
    EXPECT_TRUE(bench.Renew(1));
    // After two fresh addresses in a row with no byte received, the renewal fails without asking
    // the callback a third time.
    EXPECT_FALSE(bench.Renew(2));
    EXPECT_EQ(bench.Asked(), 2);
    EXPECT_EQ(FailureOf(bench.LastEnd()), "the address is dead (HTTP 403) after 2 fresh addresses");
    // A byte came: the count starts again.
    bench.Renewal().Works();
    EXPECT_TRUE(bench.Renew(2));
    EXPECT_EQ(bench.Asked(), 3);
}

TEST(AddressRenewalTest, AHaltEndsTheRenewalWhileTheCallbackRuns) {
    test::TestServer server(test::PatternBody(kRenewalFile));
    std::promise<void> started;
    RenewalBench bench(server, [&started] {
        started.set_value();
        // As the catalogue's requests do: give up once asked to.
        while (!CurrentStop().stop_requested()) std::this_thread::yield();
        return Text();
    });
    std::future<bool> renewing =
        std::async(std::launch::async, [&bench] { return bench.Renew(0); });
    // Waits until the callback is running, so that the halt comes while the callback is still
    // inside it.
    started.get_future().wait();
    bench.Halt().Set(true);
    EXPECT_FALSE(renewing.get());
    const RenewalEnd end = bench.LastEnd();
    ASSERT_TRUE(end.failure);
    EXPECT_EQ(end.failure->kind, FailureKind::Cancelled);
}

}  // namespace
}  // namespace tunelark
