/*
 * Builds the music search service's request address for a keyword and turns its percent-escaped
 * reply into found rows, each row's page link pointing at the MV site's song tool.
 * FetchMusicSearch chains the two steps and passes on "nothing" from either the fetch or the
 * parse.
 */
#include "catalog/MusicSearch.h"

#include "catalog/KeywordQuery.h"
#include "catalog/SearchReply.h"
#include "text/PatternMatcher.h"
#include "text/TextHelpers.h"

namespace tunelark {
namespace {

// Fixed query parameters that follow the keyword; the trailing "&" is part of what the service is
// sent.
constexpr const char* kQueryTail =
    "&ft=music&client=kt&cluster=0&rn=10&rformat=json&callback=searchMusicResult&encoding=utf8"
    "&vipver=MUSIC_8.0.3.1&";

}  // namespace

Text MusicSearchAddress(const Text& keyword, const std::string& musicBase) {
    return musicBase + "/r.s?all=" + KeywordQueryValue(keyword) + kQueryTail;
}

FoundRows ParseMusicSearchReply(const Text& reply, const std::string& mvBase) {
    const Text decoded = UrlDecode(reply, true);
    PatternMatcher songIds;
    songIds.Search(kSongIdPattern, decoded);
    PatternMatcher details = songIds;  // shares the reply's decoded characters
    details.Search(kDetailsPattern, decoded);
    // Either matcher falling short of the whole reply makes the result nothing, not a partial row
    // list.
    if (!ReadWhole(songIds) || !ReadWhole(details)) return std::nullopt;

    std::vector<FoundRow> rows;
    const int32_t count = songIds.MatchCount();
    rows.reserve(static_cast<size_t>(count));
    // Matches are numbered from 1, so row i pairs the i-th song id with the i-th artist and title
    // match.
    for (int32_t i = 1; i <= count; ++i) {
        // Capture 3 is the title, with "&nbsp;" entities turned into plain spaces.
        rows.push_back(MakeFoundRow(i, details.CaptureText(i, 1),
                                    ReplaceMany(details.CaptureText(i, 3), {{"&nbsp;", " "}}),
                                    mvBase + "/tool/song/?kwid=" + songIds.CaptureText(i, 1)));
    }
    return rows;
}

FoundRows FetchMusicSearch(const Text& keyword, const ServiceConfig& services) {
    const auto reply = FetchSearchReply(MusicSearchAddress(keyword, services.musicBase));
    if (!reply) return std::nullopt;
    return ParseMusicSearchReply(*reply, services.mvBase);
}

}  // namespace tunelark
