// The one-line summary of a file's format, as the download list shows it.
#include <gtest/gtest.h>

#include "media/MediaFormat.h"

namespace tunelark {
namespace {

TEST(MediaFormatTest, SummaryOfSongsAndMvs) {
    struct Case {
        MediaFormat format;
        const char* summary;
    };
    MediaFormat song{"MP3", "MP3", "", 320000, 44100, 2, 243.4, 0, 0};
    MediaFormat m4a{"M4A", "AAC", "", 255600, 48000, 2, 3599.6, 0, 0};
    MediaFormat mv{"MP4", "AAC", "H.264", 4500000, 48000, 2, 238, 1920, 1080};
    MediaFormat silentMv{"WEBM", "", "VP9", 900000, 0, 0, 3725, 640, 360};
    const Case cases[] = {
        {song, "MP3 \xC2\xB7 320 kbps \xC2\xB7 44.1 kHz \xC2\xB7 4:03"},
        {m4a, "M4A \xC2\xB7 AAC \xC2\xB7 256 kbps \xC2\xB7 48 kHz \xC2\xB7 1:00:00"},
        {mv,
         "MP4 \xC2\xB7 H.264 1920\xC3\x97"
         "1080 \xC2\xB7 AAC \xC2\xB7 3:58"},
        {silentMv,
         "WEBM \xC2\xB7 VP9 640\xC3\x97"
         "360 \xC2\xB7 1:02:05"},
        {MediaFormat{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatSummary(c.format), c.summary);
}

TEST(MediaFormatTest, DurationsRoundToWholeSeconds) {
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},       {59.4, "0:59"},    {59.6, "1:00"},      {243, "4:03"},
        {3599.4, "59:59"}, {3600, "1:00:00"}, {36000, "10:00:00"}, {-5, "0:00"},
    };
    for (const auto& [seconds, words] : cases) EXPECT_EQ(FormatDuration(seconds), words) << seconds;
}

}  // namespace
}  // namespace tunelark
