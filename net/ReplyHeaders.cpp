/*
 * Pulls the status text, the cookies and the redirect target out of a raw reply header block.
 * ReadReplyHeaders takes the status, makes every Set-Cookie name use one spelling, and passes each
 * line to ReadLine. ReadLine adds to the cookie list and the location as it goes.
 */
#include "net/ReplyHeaders.h"

#include <algorithm>
#include <string_view>

#include "net/CurlBase.h"
#include "net/HeaderBlock.h"
#include "text/GbkCharacters.h"
#include "text/GbkSearch.h"
#include "text/GbkSpaces.h"
#include "text/TextHelpers.h"

namespace tunelark {
namespace {

constexpr std::string_view kSetCookie = "Set-Cookie";
constexpr std::string_view kLocation = "Location: ";
constexpr std::size_t kProtocolFieldLength = 9;  // "HTTP/1.1 "

// The cookie item of one Set-Cookie line: up to its first ";", or the whole line.
Text CookieItem(const Text& line) {
    if (line.find(';') != Text::npos) return TextBetween(line, "Set-Cookie:", ";");
    return ReplaceText(line, "Set-Cookie:", "", 0, kReplaceAll, true);
}

void ReadLine(std::string_view line, ReplyHeaderFacts& facts) {
    if (ContainsText(line, kSetCookie, false)) {
        // Matches "Set-Cookie" anywhere in the line. For example, "Set-Cookie: a=1; path=/" and
        // "Set-Cookie: b=2" build "a=1; b=2; ".
        facts.cookies += TrimSpaces(CookieItem(Text(line))) + "; ";
    }
    if (EqualIgnoringCase(line.substr(0, kLocation.size()), kLocation)) {
        // A later Location line overwrites an earlier one.
        facts.location = Text(line.substr(kLocation.size()));
    }
}

}  // namespace

Text StatusFromHeaders(const Text& rawHeaders) {
    if (rawHeaders.size() <= kProtocolFieldLength) return {};
    // For "HTTP/1.1 200 OK\r\n…", end is 15 and the length is 6, giving "200 OK". With no CR LF,
    // end is npos and the rest of the block is taken.
    const std::size_t end = rawHeaders.find(kLineEnd, kProtocolFieldLength);
    return rawHeaders.substr(kProtocolFieldLength, end - std::min(end, kProtocolFieldLength));
}

ReplyHeaderFacts ReadReplyHeaders(const Text& rawHeaders) {
    ReplyHeaderFacts facts;
    facts.status = StatusFromHeaders(rawHeaders);
    // Gives every Set-Cookie name the single spelling that CookieItem's "Set-Cookie:" marker looks
    // for.
    facts.headers = ReplaceText(rawHeaders, kSetCookie, kSetCookie, 0, kReplaceAll, true);
    for (const ReplyLine& read : ReadReplyLines(facts.headers)) ReadLine(read.line, facts);
    // Drop the "; " after the last item.
    if (facts.cookies.size() >= 2) facts.cookies.resize(facts.cookies.size() - 2);
    return facts;
}

}  // namespace tunelark
