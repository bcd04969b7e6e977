/*
 * Tests two helpers. ExtendedM3u turns saved DownloadEntry records into extended M3U text, with
 * paths relative to a folder and drive-letter paths placed under a mapped root. NearestQuality
 * picks one MV quality by label from those found.
 */
#include <gtest/gtest.h>

#include "TestTexts.h"
#include "catalog/Playlist.h"
#include "catalog/ResultBatch.h"

namespace tunelark {
namespace {

using test::Gbk;

// Builds a list entry whose target, artist and title are passed through Gbk, as the list stores
// them, and whose length is given in seconds.
DownloadEntry Saved(const char* target, const char* artist, const char* title, double seconds) {
    DownloadEntry entry;
    entry.target = Gbk(target);
    entry.artist = Gbk(artist);
    entry.title = Gbk(title);
    entry.format.seconds = seconds;
    return entry;
}

// Texts from replies stay on their line, and a name that would read as a comment does not; a
// drive-letter path is where the drive root given puts it.
TEST(PlaylistTest, EachEntryIsOneInfoLineAndOnePathFromTheFolder) {
    const std::vector<DownloadEntry> entries = {
        Saved("/music/a\\林间雪《凉凉》.MP3", "林间雪", "凉凉", 92.4),
        Saved("/music/a\\#1《x》.MP3", "A\r\n#EXTINF:1,forged", "T\n/etc/passwd", 0),
        Saved("/music/a\\sub\\x.MP4", "B", "C", 3.5),
        Saved("D:\\a\\雪.MP3", "D", "E", 1),
    };
    // 92.4 rounds to 92 and 3.5 to 4, while 0 becomes -1. CR and LF each become a space, so
    // "A\r\n#EXTINF" reads "A  #EXTINF". A name starting with # gets a ./ prefix. Backslashes
    // become slashes, and D:\a maps to /music/a, so that entry is just its name.
    EXPECT_EQ(ExtendedM3u(entries, "/music/a/", PathMap{"/music"}),
              "#EXTM3U\n"
              "#EXTINF:92,林间雪 - 凉凉\n"
              "林间雪《凉凉》.MP3\n"
              "#EXTINF:-1,A  #EXTINF:1,forged - T /etc/passwd\n"
              "./#1《x》.MP3\n"
              "#EXTINF:4,B - C\n"
              "sub/x.MP4\n"
              "#EXTINF:1,D - E\n"
              "雪.MP3\n");
}

TEST(PlaylistTest, AnMvTakesTheLabelAskedForOrTheNearestBelowOrTheLowest) {
    const std::vector<MvQuality> found = {{"540p", "a"}, {"720p", "b"}, {"1080p", "c"}};
    const struct {
        const char* wanted;
        const char* taken;
    } cases[] = {{"720p", "720p"}, {"1080p", "1080p"}, {"900p", "720p"},
                 {"432p", "540p"}, {"", "540p"},       {"4K", "540p"}};
    // 900p takes 720p, the nearest label below it. 432p, the empty label and 4K match nothing at
    // or below them, so they fall back to the lowest found, 540p.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        const auto taken = NearestQuality(found, c.wanted);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->label, c.taken);
    }
    // With no qualities found there is nothing to return.
    EXPECT_FALSE(NearestQuality({}, "720p").has_value());
}

}  // namespace
}  // namespace tunelark
