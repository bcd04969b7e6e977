// `get` interrupted and run again against the stand-in: expired addresses, kept parts, a file
// that changed meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "CliProcess.h"
#include "SharedStandIn.h"
#include "download/DownloadTerms.h"
#include "download/PartRecord.h"
#include "tests/download/DownloadTestSupport.h"

namespace tunelark::test {
namespace {

namespace fs = std::filesystem;

// One line of the media log, split at its two tabs: the request target (path and query), its Range
// header and its If-Range header.
struct MediaRequest {
    std::string target;
    std::string range;
    std::string ifRange;
};

class ContinueGetTest : public ::testing::Test {
protected:
    // Reading the media log empties it, because MediaLog returns only the requests since the last
    // call. Each test therefore sees only its own requests, and TearDown puts the expiry and the
    // media version back to 0 for the next test.
    void SetUp() override {
        ASSERT_TRUE(SharedStandIn::ServeThePrograms()) << "the stand-in did not start";
        (void)MediaLog();
    }
    void TearDown() override {
        (void)SharedStandIn::Served("/control/expire-after?seconds=0");
        (void)SharedStandIn::Served("/control/media-version?value=0");
    }

    // `get 凉凉 1` into the test's folder, the file's bytes as received.
    CliResult Get(std::function<bool()> killWhen = nullptr) {
        // killWhen is polled while the program runs. When it returns true the program is killed,
        // which leaves its part file and record behind as a crash would.
        return RunCli({"get", "凉凉", "1", "--no-tags", "--dir", folder_.Path().string()},
                      {.fileSizeLimit = {}, .user = {}, .killWhen = std::move(killWhen)});
    }

    // The media requests since the last call.
    static std::vector<MediaRequest> MediaLog() {
        std::vector<MediaRequest> requests;
        std::istringstream lines(SharedStandIn::Served("/control/media-log"));
        for (std::string line; std::getline(lines, line);) {
            // A line "a\tb\tc" gives first = 1 and second = 3, so the three fields are a, b and c.
            const size_t first = line.find('\t');
            const size_t second = line.find('\t', first + 1);
            requests.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                                line.substr(second + 1)});
        }
        return requests;
    }

    // What the part record of the download under way claims; -1 without one.
    [[nodiscard]] int64_t Claimed() const {
        // Returns DoneBytes of the first ".part.record" file whose contents ReadRecord gives back
        // as a PartRecord. A record read as anything else is skipped.
        for (const auto& entry : fs::directory_iterator(folder_.Path())) {
            if (!entry.path().string().ends_with(".part.record")) continue;
            auto record = ReadRecord(entry.path());
            if (auto* read = std::get_if<PartRecord>(&record)) return read->DoneBytes();
        }
        return -1;
    }

    // The one saved song, and the bytes the stand-in serves for it now.
    void ExpectTheServedSong(const std::string& target) const {
        std::vector<fs::path> saved;
        for (const auto& entry : fs::directory_iterator(folder_.Path())) {
            saved.push_back(entry.path());
        }
        // Exactly one entry may remain: the finished file, with its .part file and record gone.
        ASSERT_EQ(saved.size(), 1u) << "no temporary file or record left";
        // The query is cut off, so the comparison uses the bytes served for the path now, which
        // means the current media version.
        const std::string path = target.substr(0, target.find('?'));
        EXPECT_TRUE(ReadFile(saved[0]) == SharedStandIn::Served(path)) << path;
    }

    TempFolder folder_;
};

TEST_F(ContinueGetTest, AnAddressThatExpiresMidDownloadIsResolvedAnewKeepingTheBytesOfTheSameFile) {
    // The first round keeps the served file unchanged. The second switches the media version once
    // a part is kept, so the kept bytes no longer match.
    for (const bool changes : {false, true}) {
        SCOPED_TRACE(changes ? "the file changes meanwhile" : "the same file");
        // With an expiry of 1 second, each resolved address stops working a second later, before
        // the 2 MB cut at the 1.5 MB/s rate arrives.
        ASSERT_EQ(SharedStandIn::Served("/control/expire-after?seconds=1"), "ok\n");
        (void)SharedStandIn::Served("/control/media-version?value=0");
        (void)MediaLog();
        CliResult run;
        {
            // Every reply breaks off after 2 MB, 1.3 s in: the request that follows finds it
            // expired. The file may change before then (once a part is kept).
            const MediaFaults faults("rate=1500000&drop=2000000");
            // The poll always returns false and never kills the program. changed is set only when
            // the server answers "ok\n", so the check after the run confirms that the switch
            // happened exactly in the changing round.
            bool changed = false;
            run = Get([&] {
                if (changes && !changed && Claimed() >= kPartSize) {
                    changed = SharedStandIn::Served("/control/media-version?value=3") == "ok\n";
                }
                return false;
            });
            EXPECT_EQ(changed, changes);
        }
        ASSERT_EQ(run.status, 0) << run.messages;
        const auto requests = MediaLog();
        std::set<std::string> addresses;
        for (const MediaRequest& request : requests) addresses.insert(request.target);
        // Two or more distinct targets show that the program resolved the address again after the
        // first one expired.
        EXPECT_GE(addresses.size(), 2u) << "a fresh address was resolved";
        // Said once.
        size_t said = 0;
        // Counts every "starting over: " by searching again one byte past each hit.
        for (size_t at = 0; (at = run.messages.find("starting over: ", at)) != std::string::npos;
             ++at) {
            ++said;
        }
        EXPECT_EQ(said, changes ? 1u : 0u) << run.messages;
        EXPECT_EQ(
            run.messages.find("the fresh address leads to another version") != std::string::npos,
            changes)
            << run.messages;
        // The first request's target names the file. Its path, without the query, is what the
        // saved file is compared against.
        ExpectTheServedSong(requests.front().target);
        // The folder is emptied so that the second round finds no file, part or record from the
        // first.
        for (const auto& entry : fs::directory_iterator(folder_.Path())) fs::remove(entry.path());
    }
}

TEST_F(ContinueGetTest, KilledHalfWayAndRunAfterItsAddressExpiredItAsksOnlyForTheMissingParts) {
    ASSERT_EQ(SharedStandIn::Served("/control/expire-after?seconds=1"), "ok\n");
    // Each poll updates claimed, so it holds the last claim seen before the kill.
    int64_t claimed = 0;
    {
        const MediaFaults faults("rate=1000000");
        // The program is killed once two parts are claimed. Status -1 shows that it did not exit
        // normally.
        const CliResult killed = Get([&] { return (claimed = Claimed()) >= 2 * kPartSize; });
        ASSERT_EQ(killed.status, -1) << killed.messages;
    }
    // Read again after the kill, because the record on disk may claim more than the last poll saw.
    claimed = Claimed();
    ASSERT_GE(claimed, 2 * kPartSize);
    // Waits past the 1 second expiry, so the address the killed run used no longer works.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the old address expired
    (void)MediaLog();
    const CliResult run = Get();
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_NE(run.messages.find("continuing: 2.0 of 3.5 MiB already here"), std::string::npos)
        << run.messages;
    const auto requests = MediaLog();
    ASSERT_FALSE(requests.empty());
    // One request, for the parts not kept, if the file is still the one kept: its reply is the
    // rest of the file.
    ASSERT_EQ(requests.size(), 1u);
    // A non-empty If-Range makes the rest conditional on the file still being the one that was
    // kept.
    EXPECT_FALSE(requests.front().ifRange.empty());
    // The range starts at the claimed byte and ends at 4 * kPartSize - 1, so none of the kept
    // parts is asked for again.
    EXPECT_EQ(requests.front().range,
              "bytes=" + std::to_string(claimed) + "-" + std::to_string(4 * kPartSize - 1));
    ExpectTheServedSong(requests.front().target);
}

TEST_F(ContinueGetTest, AFileChangedBetweenRunsStartsOverAndEndsEqualToTheNewOne) {
    {
        const MediaFaults faults("rate=1000000");
        // The program is killed after one part is claimed, leaving a part file and its record.
        const CliResult killed = Get([&] { return Claimed() >= kPartSize; });
        ASSERT_EQ(killed.status, -1) << killed.messages;
    }
    // A new media version makes the kept bytes belong to an older file, so the second run has to
    // discard them.
    ASSERT_EQ(SharedStandIn::Served("/control/media-version?value=7"), "ok\n");
    (void)MediaLog();
    const CliResult run = Get();
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_NE(run.messages.find("starting over: "), std::string::npos) << run.messages;
    EXPECT_EQ(run.messages.find("continuing"), std::string::npos) << run.messages;
    const auto requests = MediaLog();
    ASSERT_FALSE(requests.empty());
    ExpectTheServedSong(requests.front().target);
}

}  // namespace
}  // namespace tunelark::test
