/*
 * Builds the MV site's search page address and reads MV rows out of the returned HTML with two
 * fixed patterns. FetchMvSearch fetches the page and parses it, giving nothing when either step
 * does.
 */
#include "catalog/MvSearch.h"

#include "catalog/KeywordQuery.h"
#include "catalog/SearchReply.h"
#include "text/PatternMatcher.h"
#include "text/TextHelpers.h"

namespace tunelark {
namespace {

// A run of tab characters, for the page's indentation inside the patterns.
Text Tabs(size_t count) {
    return Text(count, '\t');
}

}  // namespace

// Built once on first use; every CR LF and tab count must match the page byte for byte, or the
// pattern finds no abstract. Capture 1 is the title and capture 2 the singer.
const Text& MvAbstractPattern() {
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

// Capture 1 is the href of the picture link, which the parse appends to mvBase, so it is taken as
// a path on the MV site.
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
    // A shortfall in either matcher gives nothing rather than rows with missing parts.
    if (!ReadWhole(abstracts) || !ReadWhole(links)) return std::nullopt;

    std::vector<FoundRow> rows;
    const int32_t count = abstracts.MatchCount();
    rows.reserve(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i) {
        // Capture 2 (singer) is passed before capture 1 (title), the order MakeFoundRow takes them
        // in; em tags from the highlighted keyword are dropped from the title.
        rows.push_back(
            MakeFoundRow(i, abstracts.CaptureText(i, 2),
                         ReplaceMany(abstracts.CaptureText(i, 1), {{"<em>", ""}, {"</em>", ""}}),
                         mvBase + links.CaptureText(i, 1)));
    }
    return rows;
}

FoundRows FetchMvSearch(const Text& keyword, const ServiceConfig& services) {
    const auto page = FetchSearchReply(MvSearchAddress(keyword, services.mvBase));
    if (!page) return std::nullopt;
    return ParseMvSearchPage(*page, services.mvBase);
}

}  // namespace tunelark
