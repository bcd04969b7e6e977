#include <gtest/gtest.h>

#include <fstream>

#include "download/PartRecord.h"
#include "tests/download/DownloadTestSupport.h"

namespace tunelark {
namespace {

PartRecord Sample() {
    PartRecord record;
    record.address = "http://127.0.0.1:1/a?sig=1\nx";
    record.target = "/music/《凉凉》.MP3";
    record.total = 2 * 1048576 + 5;
    record.partSize = 1048576;
    record.validators = {"\"abc\"", "Sat, 12 Dec 2026 10:00:00 GMT"};
    record.done = {true, false, true};
    return record;
}

TEST(PartRecordTest, RoundTripsThroughTheFile) {
    test::TempFolder folder;
    const auto path = folder.Path() / "f.part.record";
    ASSERT_FALSE(WriteRecord(path, Sample()));
    auto read = ReadRecord(path);
    ASSERT_TRUE(std::holds_alternative<PartRecord>(read));
    const PartRecord& record = std::get<PartRecord>(read);
    EXPECT_EQ(record.address, Sample().address);
    EXPECT_EQ(record.target, Sample().target);
    EXPECT_EQ(record.total, Sample().total);
    EXPECT_EQ(record.validators.etag, "\"abc\"");
    EXPECT_EQ(record.done, Sample().done);
    EXPECT_EQ(record.DoneBytes(), 1048576 + 5);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"f.part.record"}) << "no file left aside";
}

TEST(PartRecordTest, EveryDamageIsToldFromAGoodRecord) {
    const std::string good = RecordText(Sample());
    ASSERT_TRUE(std::holds_alternative<PartRecord>(ParseRecord(good)));
    // Cut short anywhere, as a torn write or a full disk leaves it.
    for (size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(std::holds_alternative<PartRecord>(ParseRecord(good.substr(0, length))))
            << length;
    }
    // Any byte changed: a claimed part that is not, another length, garbage.
    for (size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        EXPECT_FALSE(std::holds_alternative<PartRecord>(ParseRecord(bad))) << at;
    }
    EXPECT_FALSE(std::holds_alternative<PartRecord>(ParseRecord(std::string(4096, '\0'))));
    // A record whose flags do not fit its length, even with a checksum of its own.
    PartRecord odd = Sample();
    odd.done.push_back(true);
    EXPECT_FALSE(std::holds_alternative<PartRecord>(ParseRecord(RecordText(odd))));
}

}  // namespace
}  // namespace tunelark
