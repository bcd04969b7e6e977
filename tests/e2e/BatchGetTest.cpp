// `get KEYWORD ITEMS` for many results against the stand-in: the pace of the address requests,
// the playlist, what a second run fetches, and a resolver that starts refusing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "GetIntoFolder.h"

namespace tunelark::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 40;
constexpr int64_t kIntervalMs = 50;

struct Resolve {
    int64_t ms = 0;
    std::string service;
    std::string id;
    std::string status;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class BatchGetTest : public GetIntoFolder {
protected:
    void SetUp() override {
        GetIntoFolder::SetUp();
        // A service whose pages hold the whole list of forty.
        ASSERT_EQ(SharedStandIn::Served("/control/music-rows?value=40"), "ok\n");
        ::setenv("TUNELARK_RESOLVE_INTERVAL", "0.05", 1);
        (void)Resolves();
        (void)MediaTargets();
    }
    void TearDown() override {
        ::unsetenv("TUNELARK_RESOLVE_INTERVAL");
        (void)SharedStandIn::Served("/control/music-rows?value=0");
        (void)SharedStandIn::Served("/control/resolve-limit");
    }

    // The address requests since the last call.
    static std::vector<Resolve> Resolves() {
        std::vector<Resolve> resolves;
        for (const std::string& line : Lines(SharedStandIn::Served("/control/resolve-log"))) {
            std::istringstream fields(line);
            Resolve resolve;
            fields >> resolve.ms >> resolve.service >> resolve.id >> resolve.status;
            resolves.push_back(resolve);
        }
        return resolves;
    }
    // The media requested since the last call (path and query).
    static std::vector<std::string> MediaTargets() {
        std::vector<std::string> targets;
        for (const std::string& line : Lines(SharedStandIn::Served("/control/media-log")))
            targets.push_back(line.substr(0, line.find('\t')));
        return targets;
    }
    // The playlist's files, in its order, each after its #EXTINF line's title.
    std::vector<std::pair<std::string, fs::path>> Playlist() {
        std::vector<std::pair<std::string, fs::path>> entries;
        const std::vector<std::string> lines = Lines(ReadFile(folder_.Path() / "练习曲.m3u8"));
        EXPECT_FALSE(lines.empty());
        if (lines.empty()) return entries;
        EXPECT_EQ(lines[0], "#EXTM3U");
        for (size_t i = 1; i + 1 < lines.size(); i += 2) {
            EXPECT_TRUE(lines[i].starts_with("#EXTINF:")) << lines[i];
            EXPECT_FALSE(lines[i].starts_with("#EXTINF:-1")) << "no duration: " << lines[i];
            entries.emplace_back(lines[i].substr(lines[i].find(" - ") + 3),
                                 folder_.Path() / lines[i + 1]);
        }
        return entries;
    }
    static std::string Title(int row) {
        return std::string("练习曲 ") + (row < 10 ? "0" : "") + std::to_string(row);
    }
};

TEST_F(BatchGetTest, AWholeListIsPacedSavedAndListedThenNothingIsFetchedTwice) {
    const CliResult first = Get({"练习曲", "all"});
    ASSERT_EQ(first.status, 0) << first.messages;
    const std::vector<Resolve> resolves = Resolves();
    ASSERT_EQ(resolves.size(), static_cast<size_t>(kRows));
    // Each result asked for once (a few at once, so they may arrive out of order).
    std::set<std::string> ids;
    for (const Resolve& resolve : resolves) {
        EXPECT_EQ(resolve.service, "song");
        EXPECT_EQ(resolve.status, "200");
        ids.insert(resolve.id);
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kRows));
    EXPECT_EQ(*ids.begin(), "229001");
    EXPECT_EQ(*ids.rbegin(), "229040");
    // Their starts are an interval apart: the first and last arrivals bound 39 gaps, less what
    // the first one's own delay took.
    EXPECT_GE(resolves.back().ms - resolves.front().ms, (kRows - 1) * kIntervalMs * 3 / 4);

    const auto playlist = Playlist();
    ASSERT_EQ(playlist.size(), static_cast<size_t>(kRows));
    // Said as written, not as a failure.
    EXPECT_NE(first.messages.find("playlist: "), std::string::npos) << first.messages;
    EXPECT_EQ(first.messages.find("was not written"), std::string::npos) << first.messages;
    for (int row = 1; row <= kRows; ++row) {
        const auto& [title, file] = playlist[static_cast<size_t>(row - 1)];
        EXPECT_EQ(title, Title(row));
        EXPECT_EQ(std::system(("ffprobe -v error -i '" + file.string() + "' >/dev/null").c_str()),
                  0)
            << file;
    }

    // Again: every file is here, nothing is asked for.
    (void)MediaTargets();
    const CliResult again = Get({"练习曲", "all"});
    ASSERT_EQ(again.status, 0) << again.messages;
    EXPECT_EQ(Resolves().size(), 0u);
    EXPECT_EQ(MediaTargets(), std::vector<std::string>{});
    size_t skipped = 0;
    for (size_t at = 0;
         (at = again.messages.find("skipped: already here", at)) != again.messages.npos; ++at) {
        ++skipped;
    }
    EXPECT_EQ(skipped, static_cast<size_t>(kRows)) << again.messages;

    // A file the user deleted: that one, and only that one, is fetched again.
    ASSERT_TRUE(fs::remove(playlist[16].second));
    const CliResult third = Get({"练习曲", "all"});
    ASSERT_EQ(third.status, 0) << third.messages;
    const std::vector<Resolve> once = Resolves();
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].id, "229017");
    const std::vector<std::string> fetched = MediaTargets();
    ASSERT_FALSE(fetched.empty());
    for (const std::string& target : fetched) {
        EXPECT_TRUE(target.starts_with("/media/song/229017.mp3")) << target;
    }
    EXPECT_TRUE(fs::is_regular_file(playlist[16].second));
    EXPECT_EQ(Playlist(), playlist);
}

TEST_F(BatchGetTest, AResolverThatStartsRefusingSlowsTheBatchWhichStillCompletes) {
    ASSERT_EQ(SharedStandIn::Served("/control/resolve-limit?burst=10&refill_ms=200"), "ok\n");
    const CliResult run = Get({"练习曲", "1-40", "--no-playlist"});
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_NE(run.messages.find("the address service answered 429; slowing down to one request "
                                "every 0.25 s"),
              std::string::npos)
        << run.messages;
    size_t refused = 0;
    size_t answered = 0;
    for (const Resolve& resolve : Resolves()) (resolve.status == "429" ? refused : answered)++;
    EXPECT_GT(refused, 0u);
    EXPECT_EQ(answered, static_cast<size_t>(kRows));
    size_t saved = 0;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) {
        saved += entry.path().extension() == ".MP3" ? 1 : 0;
    }
    EXPECT_EQ(saved, static_cast<size_t>(kRows));
    EXPECT_FALSE(fs::exists(folder_.Path() / "练习曲.m3u8"));
}

// Nothing is asked of the address services for items that name no result, and they exit 2.
TEST_F(BatchGetTest, ItemsThatNameNoResultsAreRefusedBeforeAnyAddressIsAsked) {
    const struct {
        const char* items;
        const char* said;
    } cases[] = {
        {"3-1", "\"3-1\" runs backwards"},
        {"x", "\"x\" is not a result number"},
        {"1,,2", "an empty item"},
        {"38-41", "result 41 not found; the search gave 40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        const CliResult run = Get({"练习曲", c.items});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.messages.find(c.said), std::string::npos) << run.messages;
    }
    EXPECT_EQ(Resolves().size(), 0u);
    EXPECT_EQ(MediaTargets(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tunelark::test
