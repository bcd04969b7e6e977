/*
 * Tests how RecordKeeper claims finished parts in its record file, and when a partial download is
 * kept. KeeperBench reserves a 250-byte PartFile in a temporary folder and builds keepers with
 * 100-byte parts, whose record lives at the path derived from the temporary file. Each test
 * reports writes through Wrote, takes the claim function that Durable()() returns and runs it,
 * then reads the record back with Claimed. Forget, Discard, ClaimWhole and KeepOrDrop are then
 * checked against the record and the files left in the folder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "download/RecordKeeper.h"
#include "tests/download/DownloadTestSupport.h"

namespace tunelark {
namespace {

constexpr int64_t kRecordPart = 100;  // a small part keeps the cases readable
constexpr int64_t kRecordFile = 250;  // parts of 100, 100 and 50 bytes

// A reserved temporary file and where its record goes.
struct KeeperBench {
    // std::get throws if Create returned a failure, so the test stops there instead of going on
    // with no file.
    KeeperBench() {
        auto made = PartFile::Create(folder.Path() / "song.mp3", kRecordFile);
        file = std::get<std::unique_ptr<PartFile>>(std::move(made));
        recordPath = RecordPathOf(file->TemporaryPath());
    }
    // Each call builds a fresh keeper for the 250-byte file with the given kept flags; the default
    // validators carry the test tag, so the record can be written.
    [[nodiscard]] RecordKeeper Keeper(std::vector<bool> done = {},
                                      Validators validators = {test::kTag, {}}) const {
        PartRecord record;
        record.address = "http://127.0.0.1:1/song.mp3";
        record.validators = std::move(validators);
        record.done = std::move(done);
        return RecordKeeper(std::move(record), kRecordFile, kRecordPart, recordPath);
    }
    // What the record on disk claims; empty when there is none.
    [[nodiscard]] std::vector<bool> Claimed() const {
        // A record that is missing or unreadable both give an empty result.
        const OrFailure<PartRecord> read = ReadRecord(recordPath);
        const auto* record = std::get_if<PartRecord>(&read);
        return record ? record->done : std::vector<bool>();
    }

    test::TempFolder folder;
    std::unique_ptr<PartFile> file;
    std::filesystem::path recordPath;
};

// Each case's writes are matched to whole parts: {50, 200} covers bytes 50 to 249, which leaves
// part 0 half written but parts 1 and 2 whole, giving {false, true, true}; 99 bytes make no part
// whole, so no record is written.
TEST(RecordKeeperTest, TheWriteBehindClaimsThePartsWholeBeforeItsFlush) {
    const struct {
        const char* name;
        std::vector<bool> kept;
        std::vector<std::pair<int64_t, int64_t>> writes;  // offset, size
        std::vector<bool> claimed;                        // empty: no record written
    } cases[] = {
        {"a part short of whole", {}, {{0, 99}}, {}},
        {"one part whole", {}, {{0, 100}, {100, 30}}, {true, false, false}},
        {"the short last part", {}, {{200, 50}}, {false, false, true}},
        {"a write across parts", {}, {{50, 200}}, {false, true, true}},
        {"kept parts and a new one", {false, true, false}, {{0, 100}}, {true, true, false}},
        {"kept parts, none new: nothing to write", {false, true, true}, {{0, 60}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeeperBench bench;
        RecordKeeper keeper = bench.Keeper(c.kept);
        for (const auto& [offset, size] : c.writes) keeper.Wrote(offset, size);
        // The claim is taken only after all of the case's writes, so it covers every one of them.
        const std::function<void()> claim = keeper.Durable()();
        ASSERT_TRUE(claim);
        claim();
        EXPECT_EQ(bench.Claimed(), c.claimed);
    }
}

TEST(RecordKeeperTest, APartWrittenDuringTheFlushWaitsForTheNextClaim) {
    KeeperBench bench;
    RecordKeeper keeper = bench.Keeper({false, false, true});
    // Only the kept short last part counts, so 50 bytes.
    EXPECT_EQ(keeper.KeptBytes(), 50);
    keeper.Wrote(0, 100);
    const std::function<void()> claim = keeper.Durable()();  // the flush begins
    // This part is written after the claim was taken, so the claim records only part 0 together
    // with the part already kept.
    keeper.Wrote(100, 100);
    claim();
    EXPECT_EQ(bench.Claimed(), (std::vector<bool>{true, false, true}));
    // The last claim flushes and claims what is whole now, however soon after the one before,
    // and names the address the ranges go to now.
    keeper.Readdress("http://127.0.0.1:1/fresh.mp3");
    // ClaimWhole flushes and records what is whole at this moment, here part 1 as well, under the
    // new address.
    ASSERT_TRUE(keeper.ClaimWhole(*bench.file));
    EXPECT_EQ(bench.Claimed(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(std::get<PartRecord>(ReadRecord(bench.recordPath)).address,
              "http://127.0.0.1:1/fresh.mp3");
}

TEST(RecordKeeperTest, ForgettingRemovesTheRecordAndTheClaimUnderWay) {
    KeeperBench bench;
    RecordKeeper keeper = bench.Keeper();
    keeper.Wrote(0, 100);
    keeper.Durable()()();
    ASSERT_EQ(bench.Claimed(), (std::vector<bool>{true, false, false}));
    keeper.Wrote(100, 100);
    const std::function<void()> claim = keeper.Durable()();
    // Forget comes between taking the claim and running it, and the claim must then not bring the
    // record back.
    keeper.Forget();
    claim();
    EXPECT_FALSE(std::filesystem::exists(bench.recordPath));
    EXPECT_FALSE(keeper.Durable()());
    EXPECT_FALSE(keeper.ClaimWhole(*bench.file));
}

// A file is kept only with at least one whole part and some validator, either a tag or a date; 99
// bytes leave no part whole, and Discard drops even a fully written file.
TEST(RecordKeeperTest, AJobThatDidNotCompleteKeepsItsFileOnlyWithAPartOnDisk) {
    const std::vector<std::string> both = {"song.mp3.part", "song.mp3.part.record"};
    const struct {
        const char* name;
        Validators validators;
        int64_t written;  // from the first byte
        bool discard;
        std::vector<std::string> left;
    } cases[] = {
        {"a part on disk", {test::kTag, {}}, 100, false, both},
        {"only a date to tell the file by",
         {{}, "Sat, 12 Dec 2026 10:00:00 GMT"},
         100,
         false,
         both},
        {"no part whole", {test::kTag, {}}, 99, false, {}},
        {"no validator", {}, 250, false, {}},
        {"the bytes are of another file", {test::kTag, {}}, 250, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeeperBench bench;
        RecordKeeper keeper = bench.Keeper({}, c.validators);
        keeper.Wrote(0, c.written);
        // The write-behind's claim of the parts whole, where anything is kept.
        if (const std::function<void()> claim = keeper.Durable()()) claim();
        if (c.discard) keeper.Discard();
        keeper.KeepOrDrop(*bench.file);
        // The folder is listed only after the PartFile is released, so the listing shows what
        // remains once it is gone.
        bench.file.reset();
        EXPECT_EQ(bench.folder.Names(), c.left);
    }
}

}  // namespace
}  // namespace tunelark
