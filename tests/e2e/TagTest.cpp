#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "GetIntoFolder.h"
#include "tests/tags/MediaChecks.h"

namespace tunelark::test {
namespace {

namespace fs = std::filesystem;

class TagTest : public GetIntoFolder {
protected:
    [[nodiscard]] fs::path Saved(const std::string& name) const { return folder_.Path() / name; }
};

TEST_F(TagTest, SongsCarryTheRowsArtistAndTitleOverTheServedAudio) {
    // Six repeats of one phrase make a title long enough to test tagging with a long text.
    const std::string longTitle = [] {
        std::string title;
        for (int i = 0; i < 6; ++i) title += "在很远很远的地方有一首很长很长的歌";
        return title;
    }();
    struct Case {
        std::string keyword;
        std::string media;
        std::string artist;
        std::string title;  // for 白鹭洲: the title the served file already carries
    };
    const Case cases[] = {
        {"凉凉", "/media/song/228901.mp3", "林间雪", "凉凉"},
        {"Salt", "/media/song/228916.mp3", "Salt &amp; Pepper", "Rock &amp; Roll Tonight"},
        {"长歌者", "/media/song/228917.mp3", "长歌者", longTitle},
        {"白鹭洲", "/media/song/228914.mp3", "白鹭洲", "回声（母带）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        const CliResult run = Get({c.keyword, "1"});
        ASSERT_EQ(run.status, 0) << run.messages;
        EXPECT_NE(run.messages.find("tagged: artist \"" + c.artist + "\""), std::string::npos)
            << run.messages;
        // The saved name uses the keyword, not the title, so neither the long title nor the served
        // title enters the file name.
        const fs::path file = Saved(c.artist + "《" + c.keyword + "》.MP3");
        const ReadTags tags = TagsOf(file);
        EXPECT_EQ(tags.artist, c.artist);
        EXPECT_EQ(tags.title, c.title);
        // Only the tag at the front changed: the audio frames are the served ones.
        const std::string served = SharedStandIn::Served(c.media);
        const std::string saved = ReadFile(file);
        // A size floor, so the comparison covers real audio rather than a stub; saved must differ
        // from served, which proves a tag was written.
        ASSERT_GT(served.size(), 100'000u);
        EXPECT_NE(saved, served);
        // EXPECT_TRUE on == keeps gtest from printing both large byte strings when they differ.
        EXPECT_TRUE(AfterId3v2(saved) == AfterId3v2(served)) << "the audio changed";
    }
}

TEST_F(TagTest, WhatCannotOrShouldNotBeTaggedIsSavedExactly) {
    // Random bytes served as a song are no song: nothing is saved under its name.
    CliResult run = Get({"噪点", "1"});
    // Status 1, and no file under the name a song would have taken.
    EXPECT_EQ(run.status, 1) << run.messages;
    EXPECT_NE(run.messages.find("not a song"), std::string::npos) << run.messages;
    EXPECT_FALSE(fs::exists(Saved("噪点《噪点》.MP3")));

    // --no-tags, and a bare address through `download`.
    const std::string served = SharedStandIn::Served("/media/song/228901.mp3");
    run = Get({"凉凉", "1", "--no-tags"});
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages.find("tagged"), std::string::npos) << run.messages;
    // With --no-tags the song's bytes must be exactly the served ones, as with a bare `download`
    // below.
    EXPECT_TRUE(ReadFile(Saved("林间雪《凉凉》.MP3")) == served);
    run = RunCli(
        {"download", SharedStandIn::Base() + "/media/song/228901.mp3", Saved("bare.mp3").string()});
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_TRUE(ReadFile(Saved("bare.mp3")) == served);
}

TEST_F(TagTest, AnMvCarriesItsSingerAndTitleOverTheServedPictureAndSound) {
    const CliResult run = Get({"--mv", "凉凉", "1", "--quality", "432p"});
    ASSERT_EQ(run.status, 0) << run.messages;
    const fs::path file = Saved("432p《凉凉》.MP4");
    const ReadTags tags = TagsOf(file);
    EXPECT_EQ(tags.artist, "林间雪");
    EXPECT_EQ(tags.title, "凉凉");
    const std::string served = Mp4MediaData(SharedStandIn::Served("/media/mv/5001/432p.mp4"));
    ASSERT_GT(served.size(), 1'000'000u);
    EXPECT_TRUE(Mp4MediaData(ReadFile(file)) == served) << "the media data changed";
    // And players still read it: ffprobe finds both streams and the tags.
    const std::string probe = (folder_.Path() / "probe.txt").string();
    // ffprobe prints each stream's codec type in order and then the artist tag, one value per
    // line, into probe.txt.
    ASSERT_EQ(std::system(("ffprobe -v error -show_entries stream=codec_type:format_tags=artist "
                           "-of default=nw=1:nk=1 '" +
                           file.string() + "' > " + probe)
                              .c_str()),
              0);
    EXPECT_EQ(ReadFile(probe), "video\naudio\n林间雪\n");
}

}  // namespace
}  // namespace tunelark::test
