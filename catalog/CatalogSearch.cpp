/*
 * Builds the search addresses for the music and MV catalogues, fetches their replies and turns
 * them into result rows. FetchSearch picks the catalogue, and each Fetch function builds its
 * address with KeywordQueryValue. FetchRows then fetches through FetchSearchReply and hands the
 * text to a parser. Each parser runs two PatternMatchers over the same text and pairs their
 * captures by match number. A reply cut short gives an empty optional, while an unanswered search
 * gives a Failure. RunSearch checks the ticket and stop token before fetching, and checks the stop
 * token again before appending.
 */
#include "catalog/CatalogSearch.h"

#include <algorithm>
#include <charconv>

#include "catalog/Rows.h"
#include "net/RequestFailure.h"
#include "net/WebRequest.h"
#include "text/CodePage.h"
#include "text/GbkCharacters.h"
#include "text/PatternMatcher.h"
#include "text/TextHelpers.h"

namespace tunelark {
namespace {

constexpr const char* kQueryTail =
    "&ft=music&client=kt&cluster=0&rn=10&rformat=json&callback=searchMusicResult&encoding=utf8"
    "&vipver=MUSIC_8.0.3.1&";

Text Tabs(size_t count) {
    return Text(count, '\t');
}

// The rows `parse` reads from the reply at `address`, or why no search was answered.
OrFailure<FoundRows> FetchRows(const Text& address, const ServiceConfig& services,
                               FoundRows (*parse)(const Text& reply, const std::string& mvBase)) {
    // There are three outcomes: a Failure is passed on, a body that was cut short becomes a
    // disengaged FoundRows, and a whole body goes to `parse`.
    auto reply = FetchSearchReply(address, services.proxy);
    if (auto* failure = std::get_if<Failure>(&reply)) return std::move(*failure);
    const auto& text = std::get<std::optional<Text>>(reply);
    // A default FoundRows holds no list, so the caller sees "nothing" rather than an empty or
    // shortened list.
    if (!text) return FoundRows();
    return parse(*text, services.mvBase);
}

}  // namespace

Text KeywordQueryValue(const Text& keyword) {
    Text value;
    value.reserve(keyword.size());
    // The second byte of a two-byte character is never one of these, but step over it whole.
    for (size_t at = 0, next = 0; at < keyword.size(); at = next) {
        next = NextCharacter(keyword, at);
        const char c = keyword[at];
        // Only single-byte characters are escaped. For example, "R&B" gives "R", then "%26" for
        // the ampersand, then "B", which makes "R%26B".
        if (next == at + 1 && c == '&') {
            value += "%26";
        } else if (next == at + 1 && c == '#') {
            value += "%23";
        } else if (next == at + 1 && c == '+') {
            value += "%2B";
        } else {
            value.append(keyword, at, next - at);
        }
    }
    return value;
}

OrFailure<std::optional<Text>> FetchSearchReply(const Text& address, const ProxySettings& proxy) {
    Text status;
    std::string reason;
    WebRequestOptions options;
    options.settingsProxy = proxy;
    Text reply = WebRequest(address, options, {.status = &status, .failureReason = &reason});
    // This is checked before the status code, so a truncated body counts as "nothing" and not as a
    // failure.
    if (status == FailureText(RequestFailure::kRead)) return std::nullopt;
    // A failure of ours (7xx) or an error reply: either way no search was answered.
    int code = 0;
    (void)std::from_chars(status.data(), status.data() + std::min<size_t>(status.size(), 3), code);
    // A reason already set by the request is kept. Otherwise a 4xx-6xx status gives "the service
    // answered 404", and a code of 0 or 700 and up gives the status text itself, converted from
    // GBK.
    if (reason.empty() && code >= 400 && code < 700) {
        reason = "the service answered " + status.substr(0, 3);
    } else if (reason.empty() && (code == 0 || code >= 700)) {
        reason = GbkToUtf8(status);
    }
    if (!reason.empty()) return Failure::Failed(std::move(reason));
    return std::optional(std::move(reply));
}

bool ReadWhole(const PatternMatcher& matcher) {
    return matcher.SearchedWhole() &&
           static_cast<std::size_t>(matcher.MatchCount()) <= kMaxFoundRows;
}

Text MusicSearchAddress(const Text& keyword, const std::string& musicBase) {
    // kQueryTail begins with "&", so it follows the escaped keyword as further query fields.
    return musicBase + "/r.s?all=" + KeywordQueryValue(keyword) + kQueryTail;
}

FoundRows ParseMusicSearchReply(const Text& reply, const std::string& mvBase) {
    // The patterns match quoted fields that only appear once the reply is percent-decoded.
    const Text decoded = UrlDecode(reply, true);
    PatternMatcher songIds;
    songIds.Search(kSongIdPattern, decoded);
    PatternMatcher details = songIds;  // shares the reply's decoded characters
    details.Search(kDetailsPattern, decoded);
    // If either matcher stopped early or found more than kMaxFoundRows matches, the whole reply is
    // refused.
    if (!ReadWhole(songIds) || !ReadWhole(details)) return std::nullopt;

    std::vector<FoundRow> rows;
    const int32_t count = songIds.MatchCount();
    rows.reserve(static_cast<size_t>(count));
    // Captures are numbered from 1, and the row count comes from the song ids. The id goes after
    // "kwid=", which is where SongAddressRequest later reads it back from.
    for (int32_t i = 1; i <= count; ++i) {
        rows.push_back(MakeFoundRow(i, details.CaptureText(i, 1),
                                    ReplaceMany(details.CaptureText(i, 3), {{"&nbsp;", " "}}),
                                    mvBase + "/tool/song/?kwid=" + songIds.CaptureText(i, 1)));
    }
    return rows;
}

OrFailure<FoundRows> FetchMusicSearch(const Text& keyword, const ServiceConfig& services) {
    return FetchRows(MusicSearchAddress(keyword, services.musicBase), services,
                     ParseMusicSearchReply);
}

const Text& MvAbstractPattern() {
    // The CRLF line ends and tab depths (6, 5, 5, 6, 7, 6) must match the page byte for byte, or
    // nothing matches.
    static const Text pattern = Text("<div class=\"c-abstract\">\r\n") + Tabs(6) + "(.*?)\r\n" +
                                Tabs(5) + "</div>\r\n" + Tabs(5) +
                                "<div class=\"structure-words-vertical\">\r\n" + Tabs(6) +
                                "<span>\r\n" + Tabs(7) +
                                "<span class=\"preBold\">"
                                "\xB8\xE8\xCA\xD6\xA3\xBA"  // 歌手：
                                "</span>(.*?)\r\n" +
                                Tabs(6) + "</span>";
    return pattern;
}

const Text& MvLinkPattern() {
    static const Text pattern = Text("<div class=\"c-image page-pic\">\r\n") + Tabs(5) +
                                "<a href=\"(.*?)\" target=\"_blank\"";
    return pattern;
}

Text MvSearchAddress(const Text& keyword, const std::string& mvBase) {
    return mvBase + "/so?q=" + KeywordQueryValue(keyword) + "&nsid=3";
}

FoundRows ParseMvSearchPage(const Text& page, const std::string& mvBase) {
    PatternMatcher abstracts;
    abstracts.Search(MvAbstractPattern(), page);
    PatternMatcher links = abstracts;  // shares the page's decoded characters
    links.Search(MvLinkPattern(), page);
    // This uses the same rule as the music reply: either matcher exceeding the limits refuses the
    // page.
    if (!ReadWhole(abstracts) || !ReadWhole(links)) return std::nullopt;

    std::vector<FoundRow> rows;
    const int32_t count = abstracts.MatchCount();
    rows.reserve(static_cast<size_t>(count));
    // The singer is capture 2 and the title is capture 1, so their order is swapped relative to
    // the pattern. The captured link is relative and is appended to mvBase.
    for (int32_t i = 1; i <= count; ++i) {
        rows.push_back(
            MakeFoundRow(i, abstracts.CaptureText(i, 2),
                         ReplaceMany(abstracts.CaptureText(i, 1), {{"<em>", ""}, {"</em>", ""}}),
                         mvBase + links.CaptureText(i, 1)));
    }
    return rows;
}

OrFailure<FoundRows> FetchMvSearch(const Text& keyword, const ServiceConfig& services) {
    return FetchRows(MvSearchAddress(keyword, services.mvBase), services, ParseMvSearchPage);
}

OrFailure<FoundRows> FetchSearch(SearchMode mode, const Text& keyword,
                                 const ServiceConfig& services) {
    // Any mode other than Mv searches music.
    return mode == SearchMode::Mv ? FetchMvSearch(keyword, services)
                                  : FetchMusicSearch(keyword, services);
}

int32_t RunSearch(SearchMode mode, const Text& keyword, const SearchTicket& ticket,
                  const ServiceConfig& services, std::stop_token stop) {
    // No request is made for a search that has already been superseded or stopped.
    if (!ticket.IsCurrent() || stop.stop_requested()) return 0;
    const auto fetched = FetchSearch(mode, keyword, services);
    const auto* rows = std::get_if<FoundRows>(&fetched);
    // A Failure, a refused reply, or a stop requested during the fetch all add nothing and return
    // 0.
    return rows && *rows && !stop.stop_requested() ? AppendFoundRows(ticket, **rows) : 0;
}

}  // namespace tunelark
