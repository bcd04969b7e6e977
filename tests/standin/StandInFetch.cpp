/*
 * Test helpers that run one WebRequest and keep every output, plus lookups in the raw
 * CRLF-separated reply headers.
 */
#include "tests/standin/StandInFetch.h"

namespace tunelark::test {

Exchange Fetch(const std::string& address, WebRequestOptions options) {
    Exchange exchange;
    // WebRequest fills these fields through the pointers during the call, before exchange is
    // returned.
    exchange.text = WebRequest(address, options,
                               {.replyCookies = &exchange.cookies,
                                .replyHeaders = &exchange.headers,
                                .status = &exchange.status,
                                .replyBytes = &exchange.bytes});
    return exchange;
}

Exchange FetchRange(const std::string& address, const std::string& range) {
    WebRequestOptions options;
    options.extraHeaders = "Range:bytes=" + range;
    return Fetch(address, options);
}

bool HasHeader(const Exchange& exchange, const std::string& line) {
    // A match needs CRLF on both sides, so only a whole line counts, and the first line of the
    // headers never matches.
    return exchange.headers.find("\r\n" + line + "\r\n") != std::string::npos;
}

std::string HeaderValue(const Exchange& exchange, const std::string& name) {
    const std::string start = "\r\n" + name + ": ";
    const std::size_t at = exchange.headers.find(start);
    if (at == std::string::npos) return "";
    const std::size_t from = at + start.size();
    // When no CRLF follows the value, find gives npos and substr takes the rest of the text.
    return exchange.headers.substr(from, exchange.headers.find("\r\n", from) - from);
}

}  // namespace tunelark::test
