/*
 * Checks how catalog file names are built from a folder, an artist or quality label and a keyword,
 * and that pieces taken from network replies are cleaned so the result stays a single file inside
 * the folder and within the name length limit.
 */
#include <gtest/gtest.h>

#include "TestTexts.h"
#include "catalog/CatalogFileNames.h"
#include "platform/HostPath.h"

namespace tunelark {
namespace {

using test::Gbk;

// The name is the artist or quality, then the keyword in 《》 brackets, then an upper-case
// extension, joined to the folder with a backslash.
TEST(FileNames, SongAndMvPathsAsTheWindowNamesThem) {
    EXPECT_EQ(SongFilePath(Gbk("D:\\音乐下载地址"), "A", Gbk("凉凉")),
              Gbk("D:\\音乐下载地址\\A《凉凉》.MP3"));
    EXPECT_EQ(MvFilePath(Gbk("D:\\音乐下载地址"), "720p", Gbk("凉凉")),
              Gbk("D:\\音乐下载地址\\720p《凉凉》.MP4"));
    // The folder is the user's: a trailing separator doubles, which paths accept.
    EXPECT_EQ(SongFilePath("D:\\x\\", "A", "k"), Gbk("D:\\x\\\\A《k》.MP3"));
}

struct HostileCase {
    const char* name;
    Text piece;
    Text cleaned;
};

// Only a leading run of dots turns into underscores; later dots stay. So "../../etc/passwd"
// becomes "___.._etc_passwd": the first two dots and each slash become '_', the second ".." is
// kept.
TEST(FileNames, PiecesFromTheNetworkAreCleaned) {
    const HostileCase cases[] = {
        {"parent", "..", "__"},
        {"dots only", ".....", "_____"},
        {"dots inside", "a..b", "a..b"},
        {"separators", "../../etc/passwd", "___.._etc_passwd"},
        {"backslash", "..\\..\\x", "___.._x"},
        {"hidden", ".hidden", "_hidden"},
        {"leading dots", "...evil.mp3", "___evil.mp3"},
        {"forbidden", "a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"control", "a\tb\nc\rd\x7F", "a_b_c_d_"},
        {"trail byte 0x5C kept whole", "\x81\x5C", "\x81\x5C"},  // 乗
        {"trail byte 0x7C kept whole", "\x81\x7C", "\x81\x7C"},  // 亅
        {"broken pair before a slash", "\x81/x", "__x"},
        {"lone lead byte at the end", "ab\xC1", "ab_"},
        {"Chinese", Gbk("张杰"), Gbk("张杰")},
    };
    for (const HostileCase& c : cases) {
        EXPECT_EQ(CleanNamePart(c.piece), c.cleaned) << c.name;
    }
}

// Each of the nine pieces is tried as artist with each as keyword, 81 paths, including the empty
// piece and 300 slashes; every path must be a direct child of the folder and never named "..".
TEST(FileNames, NoPieceLeavesTheFolder) {
    const Text folder = "/tmp/tunelark-folder";
    const Text pieces[] = {"..", "../..", "/etc/passwd", "..\\..\\..",  "\x81/..",
                           "",   ".",     "a/../../b",   Text(300, '/')};
    const PathMap paths;
    for (const Text& artist : pieces) {
        for (const Text& keyword : pieces) {
            const auto path = paths.HostPath(SongFilePath(folder, artist, keyword));
            EXPECT_EQ(path.parent_path(), paths.HostPath(folder)) << artist << " / " << keyword;
            EXPECT_NE(path.filename(), "..");
        }
    }
}

// A 300-character keyword overflows kMaxFileNameBytes once converted by GbkToUtf8; the name must
// end within four bytes under the limit, so the cut drops less than one extra character, and the
// artist, bracket and extension survive.
TEST(FileNames, LongNamesAreCutToWholeCharactersWithinTheLimit) {
    Text longKeyword;
    for (int i = 0; i < 300; ++i) longKeyword += Gbk("凉");
    const Text name = CatalogFileName(Gbk("张杰"), longKeyword, ".MP3");
    const std::string host = GbkToUtf8(name);
    EXPECT_LE(host.size(), kMaxFileNameBytes);
    EXPECT_GT(host.size(), kMaxFileNameBytes - 4) << "cut no further than needed";
    EXPECT_EQ(host.find("\xEF\xBF\xBD"), std::string::npos) << "no broken character";
    EXPECT_TRUE(host.starts_with("张杰《凉凉"));
    EXPECT_TRUE(host.ends_with("》.MP3"));

    // Both pieces are cut, but neither is cut away entirely.
    const Text both = CatalogFileName(Text(5000, 'a'), Text(5000, 'b'), ".MP4");
    EXPECT_LE(GbkToUtf8(both).size(), kMaxFileNameBytes);
    EXPECT_NE(both.find('a'), Text::npos);
    EXPECT_NE(both.find('b'), Text::npos) << "the longer piece gives way first";
}

}  // namespace
}  // namespace tunelark
