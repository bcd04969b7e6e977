/*
 * Tests PlayerControl against real clips from the shared MediaServer. The cases cover playing an
 * address, seeking, reaching the end, a failed open, replacing or closing the player from inside
 * its own callback, and reading or writing settings and window geometry. Each test creates the
 * player at 1,9 with size 485 by 240 in a shown window and registers callbacks through Advise with
 * EventLog recorders. States are polled with qWaitFor because they change after the call returns.
 * Before Create and after Close, members read as zero, empty or false, and writes change nothing.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "EventLog.h"
#include "MediaServer.h"
#include "player/MediaState.h"
#include "player/PlayerControl.h"
#include "text/CodePage.h"

namespace tunelark::test {
namespace {

// Upper limit for every poll, in milliseconds. A poll stops earlier as soon as its condition
// holds.
constexpr int kWaitMs = 15000;

class PlayerControlTest : public testing::Test {
protected:
    void SetUp() override {
        // Every test needs the served clips, so a failed ffmpeg run or bind stops the test and
        // shows the stored reason.
        ASSERT_TRUE(media_.Ready()) << media_.Problem();
        window_.resize(600, 400);
        window_.show();
        ASSERT_NE(player_.Create(&window_, 1, 9, 485, 240), nullptr);
    }

    bool WaitForPlayState(int32_t state) {
        return QTest::qWaitFor([&] { return player_.Control().playState() == state; }, kWaitMs);
    }

    // Refers to the process-wide server, so the clips are made once for all tests.
    MediaServer& media_ = MediaServer::Shared();
    QWidget window_;
    PlayerControl player_;
    EventLog log_;
};

TEST_F(PlayerControlTest, WritingTheAddressPlaysIt) {
    ASSERT_TRUE(player_.Advise(kPlayStateChange, log_.Recorder(kPlayStateChange), 7));
    ASSERT_TRUE(player_.Advise(kOpenStateChange, log_.Recorder(kOpenStateChange), 8));
    EXPECT_EQ(player_.Control().settings().volume(100), 100);
    const Text url = media_.Url("clip.mp4");

    // Writing the address returns it at once, before the media has opened.
    EXPECT_EQ(player_.Control().URL(url), url);
    ASSERT_TRUE(WaitForPlayState(kPlayPlaying));
    EXPECT_EQ(player_.Control().openState(), kOpenMediaOpen);
    EXPECT_EQ(player_.Control().status(), Utf8ToGbk("正在播放"));
    const double first = player_.Control().Controls().currentPosition();
    // Waiting for the position to pass the first reading by 0.3 seconds shows that playback moves
    // forward, not only that the state changed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return player_.Control().Controls().currentPosition() > first + 0.3; }, kWaitMs));

    const std::vector<int32_t> plays = log_.Integers(kPlayStateChange);
    ASSERT_GE(plays.size(), 2u);
    // Only the first and last play states are checked: it starts at transitioning and settles on
    // playing, and the states in between are not fixed.
    EXPECT_EQ(plays.front(), kPlayTransitioning);
    EXPECT_EQ(plays.back(), kPlayPlaying);
    // Open state, unlike play state, is expected to change exactly twice, from opening to open.
    EXPECT_EQ(log_.Integers(kOpenStateChange),
              (std::vector<int32_t>{kOpenMediaOpening, kOpenMediaOpen}));
    EXPECT_EQ(log_.Of(kPlayStateChange).front().userValue, 7);
    EXPECT_EQ(log_.Of(kOpenStateChange).front().userValue, 8);
    EXPECT_EQ(player_.Control().CurrentMedia().imageSourceWidth(), 320);
    EXPECT_EQ(player_.Control().CurrentMedia().imageSourceHeight(), 240);
    EXPECT_EQ(player_.Control().CurrentMedia().sourceURL(), url);
    EXPECT_EQ(player_.Control().CurrentMedia().getItemInfoByAtom(1), url);
}

TEST_F(PlayerControlTest, DurationIsTruncatedWhilePositionKeepsFractions) {
    ASSERT_TRUE(player_.Advise(kPositionChange, log_.Recorder(kPositionChange), 0));
    player_.Control().URL(media_.Url("clip.mp3"));
    ASSERT_TRUE(WaitForPlayState(kPlayPlaying));
    // The clip lasts 3.9 seconds, but duration reports whole seconds: 3, shown as "00:03". An
    // audio-only clip reports an image width of 0.
    EXPECT_EQ(player_.Control().CurrentMedia().duration(), 3);
    EXPECT_EQ(player_.Control().CurrentMedia().durationString(), "00:03");
    EXPECT_EQ(player_.Control().CurrentMedia().imageSourceWidth(), 0);

    // After the seek to 1.75, the first position-change event must have a first argument below 1.0
    // and a second argument within 0.25 of 1.75.
    player_.Control().Controls().currentPosition(1.75);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log_.Of(kPositionChange).empty(); }, kWaitMs));
    const double position = player_.Control().Controls().currentPosition();
    EXPECT_GE(position, 1.7);
    EXPECT_LT(position, 2.5);  // playback goes on from the new place
    EXPECT_NE(position, std::trunc(position));
    const EventArgs moved = log_.Of(kPositionChange).front().args;
    EXPECT_LT(std::get<double>(moved.at(0)), 1.0);
    EXPECT_NEAR(std::get<double>(moved.at(1)), 1.75, 0.25);
    EXPECT_EQ(player_.Control().Controls().currentPositionString().substr(0, 4), "00:0");
}

TEST_F(PlayerControlTest, PlayingToTheEndReportsMediaEndedThenStopped) {
    ASSERT_TRUE(player_.Advise(kPlayStateChange, log_.Recorder(kPlayStateChange), 0));
    player_.Control().URL(media_.Url("clip.mp3"));
    ASSERT_TRUE(WaitForPlayState(kPlayPlaying));
    // Seeking to 3.5 of 3.9 seconds reaches the end quickly. The state just before the final
    // stopped state must be media ended.
    player_.Control().Controls().currentPosition(3.5);
    ASSERT_TRUE(WaitForPlayState(kPlayStopped));
    const auto plays = log_.Integers(kPlayStateChange);
    ASSERT_GE(plays.size(), 2u);
    EXPECT_EQ(plays[plays.size() - 2], kPlayMediaEnded);

    player_.Control().Controls().play();  // starts the same address again
    EXPECT_TRUE(WaitForPlayState(kPlayPlaying));
}

TEST_F(PlayerControlTest, MissingAddressRaisesErrorsAndThePlayerStaysUsable) {
    ASSERT_TRUE(player_.Advise(kError, log_.Recorder(kError), 1));
    ASSERT_TRUE(player_.Advise(kMediaError, log_.Recorder(kMediaError), 2));
    const Text missing = media_.Url("nothing-here.mp4");
    player_.Control().URL(missing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log_.Of(kError).empty(); }, kWaitMs));
    // After the failed open, the player reads ready. The single media error carries the missing
    // address as Text.
    EXPECT_EQ(player_.Control().playState(), kPlayReady);
    ASSERT_EQ(log_.Of(kMediaError).size(), 1u);
    EXPECT_EQ(std::get<Text>(log_.Of(kMediaError).front().args.at(0)), missing);
    EXPECT_EQ(log_.Of(kError).front().userValue, 1);

    player_.Control().URL(media_.Url("clip.mp3"));
    EXPECT_TRUE(WaitForPlayState(kPlayPlaying));
}

TEST_F(PlayerControlTest, ACallbackMayReplaceOrCloseThePlayerItIsCalledFor) {
    // Replacing the control from inside its own event: the old one ends at once, goes later.
    int replaced = 0;
    ASSERT_TRUE(player_.Advise(
        kPlayStateChange,
        [&](std::intptr_t, const EventArgs& args) {
            // The counter lets only the first playing state act, so the replacement and its new
            // address happen once.
            if (std::get<int32_t>(args.at(0)) != kPlayPlaying || replaced++ > 0) return;
            player_.Create(&window_, 1, 9, 485, 240);
            player_.Control().URL(media_.Url("clip.mp3"));
        },
        0));
    player_.Control().URL(media_.Url("clip.mp4"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return replaced == 1; }, kWaitMs));
    ASSERT_TRUE(WaitForPlayState(kPlayPlaying));
    EXPECT_EQ(player_.Control().CurrentMedia().imageSourceWidth(), 0);  // the MP3 plays now

    ASSERT_TRUE(player_.Advise(
        kStatusChange, [&](std::intptr_t, const EventArgs&) { player_.Close(); }, 0));
    player_.Control().Controls().pause();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player_.Window() == nullptr; }, kWaitMs));
    EXPECT_EQ(player_.Control().playState(), 0);
}

TEST_F(PlayerControlTest, VolumeIsClampedAndMuteFollowsWrites) {
    // Each pair is the value written and the value returned: 150 comes back as 100 and -5 as 0.
    const std::pair<int, int> cases[] = {{100, 100}, {150, 100}, {-5, 0}, {37, 37}};
    for (const auto& [written, read] : cases) {
        EXPECT_EQ(player_.Control().settings().volume(written), read) << written;
    }
    EXPECT_EQ(player_.Control().settings().volume(), 37);
    EXPECT_TRUE(player_.Control().settings().mute(true));
    EXPECT_TRUE(player_.Control().settings().mute());
    EXPECT_FALSE(player_.Control().settings().mute(false));
}

TEST_F(PlayerControlTest, MembersWithoutMpvEquivalentKeepWhatWasWritten) {
    EXPECT_TRUE(player_.Control().enableContextMenu());
    EXPECT_FALSE(player_.Control().enableContextMenu(false));
    EXPECT_EQ(player_.Control().uiMode(), "full");
    EXPECT_EQ(player_.Control().uiMode("none"), "none");
    EXPECT_TRUE(player_.Control().windowlessVideo(true));
    // Balance is clamped as well: writing -250 gives -100.
    EXPECT_EQ(player_.Control().settings().balance(-250), -100);
    EXPECT_EQ(player_.Control().Network().maxBandwidth(5000), 5000);
    EXPECT_FALSE(player_.Control().isOnline(true));
    EXPECT_FALSE(player_.Control().isRemote());
    EXPECT_EQ(player_.Control().settings().playCount(3), 3);
    EXPECT_EQ(player_.Control().settings().playCount(0), 3);  // fewer than one play is refused
    EXPECT_EQ(player_.Control().Network().bufferingTime(2500), 2500);
    EXPECT_FALSE(player_.Control().stretchToFit(false));
    EXPECT_TRUE(player_.Control().stretchToFit(true));
    EXPECT_NE(player_.Control().versionInfo().find("mpv"), Text::npos);
}

TEST_F(PlayerControlTest, WithoutAutoStartTheAddressOpensPaused) {
    // autoStart(false) returns the new value. With it off, the opened media waits paused while its
    // open state reads media open.
    EXPECT_FALSE(player_.Control().settings().autoStart(false));
    player_.Control().URL(media_.Url("clip.mp3"));
    ASSERT_TRUE(WaitForPlayState(kPlayPaused));
    EXPECT_EQ(player_.Control().openState(), kOpenMediaOpen);
    player_.Control().Controls().play();
    EXPECT_TRUE(WaitForPlayState(kPlayPlaying));
    player_.Control().Controls().stop();
    EXPECT_EQ(player_.Control().playState(), kPlayStopped);
    EXPECT_EQ(player_.Control().CurrentMedia().duration(), 0);
}

TEST_F(PlayerControlTest, ItemInfoReadsTheMediaAndKeepsWrittenValues) {
    player_.Control().URL(media_.Url("clip.mp4"));
    ASSERT_TRUE(WaitForPlayState(kPlayPlaying));
    EXPECT_EQ(player_.Control().CurrentMedia().getItemInfo("sourceurl"), media_.Url("clip.mp4"));
    EXPECT_EQ(player_.Control().CurrentMedia().getItemInfo("Title"),
              player_.Control().CurrentMedia().name());
    EXPECT_GE(player_.Control().CurrentMedia().attributeCount(), 4);
    EXPECT_EQ(player_.Control().CurrentMedia().getItemInfo("Author"), "");
    player_.Control().CurrentMedia().setItemInfo("Author", Utf8ToGbk("歌手"));
    // The name is matched without regard to case: it is written as "Author" and read as "author".
    EXPECT_EQ(player_.Control().CurrentMedia().getItemInfo("author"), Utf8ToGbk("歌手"));
    // An atom outside the list, such as -1, gives an empty text.
    EXPECT_EQ(player_.Control().CurrentMedia().getItemInfoByAtom(-1), "");
    // A 60 KB file is soon cached whole.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return player_.Control().Network().downloadProgress() == 100; }, kWaitMs));
    player_.Control().URL(media_.Url("clip.mp3"));  // a new media forgets what was written
    EXPECT_EQ(player_.Control().CurrentMedia().getItemInfo("Author"), "");
}

TEST_F(PlayerControlTest, WindowOperationsChangeOnlyWhatTheyName) {
    EXPECT_EQ(player_.Left(), 1);
    EXPECT_EQ(player_.Top(), 9);
    // Left(50) returns the left edge from before the move, 1, and only x changes.
    EXPECT_EQ(player_.Left(50), 1);
    EXPECT_EQ(player_.Window()->geometry(), QRect(50, 9, 485, 240));
    // Empty arguments leave those parts of the geometry as they are, so only the width becomes
    // 300.
    player_.Move({}, {}, 300);
    EXPECT_EQ(player_.Window()->geometry(), QRect(50, 9, 300, 240));
    EXPECT_EQ(player_.Height(100), 1);
    EXPECT_EQ(player_.Window()->geometry(), QRect(50, 9, 300, 100));

    // Here Visible returns the state from before the write: hiding gives true and showing again
    // gives false.
    EXPECT_TRUE(player_.Visible(false));
    EXPECT_FALSE(player_.Visible(true));
    EXPECT_TRUE(player_.Visible());

    EXPECT_TRUE(player_.Enabled());
    EXPECT_TRUE(player_.Enabled());  // asking never changes it
    EXPECT_FALSE(player_.Enabled(false));
    EXPECT_FALSE(player_.Enabled());
    EXPECT_TRUE(player_.Enabled(true));  // it was disabled before
}

TEST_F(PlayerControlTest, AfterCloseEveryMemberReadsEmpty) {
    player_.Control().URL(media_.Url("clip.mp3"));
    ASSERT_TRUE(WaitForPlayState(kPlayPlaying));
    // A QPointer clears itself when its widget is deleted, which lets the test poll for the
    // window's later deletion.
    QPointer<QWidget> window = player_.Window();
    player_.Close();
    // After Close, each write is refused and returns empty or 0, while the window itself is
    // deleted later.
    EXPECT_EQ(player_.Control().URL(media_.Url("clip.mp4")), "");
    EXPECT_EQ(player_.Control().playState(), 0);
    EXPECT_EQ(player_.Control().settings().volume(50), 0);
    EXPECT_EQ(player_.Control().Controls().currentPosition(2.0), 0.0);
    EXPECT_EQ(player_.Control().CurrentMedia().duration(), 0);
    EXPECT_FALSE(player_.Control().fullScreen(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, kWaitMs));
    EXPECT_EQ(player_.Left(5), 0);
}

TEST(PlayerControlEmptyTest, ReadsBeforeCreateGiveNothingAndWritesDoNothing) {
    PlayerControl player;
    EXPECT_EQ(player.Control().URL("http://127.0.0.1:1/a.mp3"), "");
    EXPECT_EQ(player.Control().playState(), 0);
    EXPECT_EQ(player.Control().openState(), 0);
    EXPECT_EQ(player.Control().status(), "");
    EXPECT_FALSE(player.Control().fullScreen(true));
    EXPECT_EQ(player.Control().uiMode("mini"), "");
    EXPECT_EQ(player.Control().settings().volume(100), 0);
    EXPECT_FALSE(player.Control().settings().autoStart(true));
    EXPECT_EQ(player.Control().Controls().currentPositionString(), "");
    EXPECT_EQ(player.Control().CurrentMedia().getItemInfo("Title"), "");
    EXPECT_EQ(player.Control().Network().bufferingTime(100), 0);
    EXPECT_EQ(player.Left(), 0);
    EXPECT_FALSE(player.Visible(true));
    EXPECT_FALSE(player.Advise(
        kClick, [](std::intptr_t, const EventArgs&) {}, 0));
    // Calls that return nothing must simply do nothing when there is no control or window.
    player.Control().Controls().play();
    player.Move(1, 2, 3, 4);
    player.Close();
}

TEST(PlayerControlEmptyTest, DestroyingAPlayerWhoseWindowIsGoneIsSafe) {
    auto parent = std::make_unique<QWidget>();
    parent->show();
    PlayerControl player;
    ASSERT_NE(player.Create(parent.get(), 2, 8, 245, 104), nullptr);
    player.Control().URL(MediaServer::Shared().Url("clip.mp3"));
    parent.reset();  // the main window closes first
    // The player notices that its parent was destroyed and drops its window, so later reads give
    // 0.
    EXPECT_EQ(player.Window(), nullptr);
    EXPECT_EQ(player.Control().playState(), 0);
    EXPECT_EQ(player.Control().settings().volume(100), 0);
}

}  // namespace
}  // namespace tunelark::test
