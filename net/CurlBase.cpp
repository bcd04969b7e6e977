/*
 * Shared libcurl glue: a multi handle driving one easy handle, header lists built from CR LF text,
 * the options every easy handle gets, a stop-token hook, and the sorting of reply header lines.
 * The ReplyLine views point into the caller's text, so that text must outlive them.
 */
#include "net/CurlBase.h"

#include <algorithm>

#include "net/ProxySetup.h"

namespace tunelark {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

int StatusCode(std::string_view statusLine) {
    const std::size_t blank = statusLine.find(' ');
    int code = 0;
    // Reads the digits after the first blank and stops at the first non-digit: "HTTP/1.1 404 Not
    // Found" gives 404. No blank or no digits gives 0, and so does "1000".
    for (std::size_t i = blank + 1; blank != std::string_view::npos && i < statusLine.size(); ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9') break;
        code = code * 10 + (statusLine[i] - '0');
        if (code > 999) return 0;
    }
    return code;
}

int AbortWhenStopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort the transfer.
    return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

}  // namespace

// curl_multi_init may return null; IsValid reports it and Add refuses.
CurlSoloMulti::CurlSoloMulti() : multi_(curl_multi_init()) {}

CurlSoloMulti::~CurlSoloMulti() {
    Remove();
    if (multi_) curl_multi_cleanup(multi_);
}

bool CurlSoloMulti::Add(CURL* easy) {
    // A second easy handle is refused while one is added; Remove clears the slot.
    if (!multi_ || easy_ || curl_multi_add_handle(multi_, easy) != CURLM_OK) return false;
    easy_ = easy;
    return true;
}

void CurlSoloMulti::Remove() {
    if (easy_) curl_multi_remove_handle(multi_, easy_);
    easy_ = nullptr;
}

bool AppendLine(CurlList& list, const std::string& line) {
    curl_slist* longer = curl_slist_append(list.get(), line.c_str());
    if (!longer) return false;
    // curl_slist_append returns the head it was given, or a new head for an empty list.
    static_cast<void>(list.release());
    // Releasing before the reset keeps the old head, which is still the list's first node, from
    // being freed.
    list.reset(longer);
    return true;
}

CurlList HeaderList(const Text& block, const std::string& extraLine) {
    CurlList list;
    auto add = [&list](const std::string& line) {
        // A line libcurl cannot take is left out, as an empty one is.
        if (!line.empty()) static_cast<void>(AppendLine(list, line));
    };
    size_t start = 0;
    // Using <= lets an empty block or a trailing CR LF yield one empty line, which add skips:
    // "A\r\nB\r\n" gives A and B.
    while (start <= block.size()) {
        size_t end = block.find("\r\n", start);
        if (end == Text::npos) end = block.size();
        add(block.substr(start, end - start));
        start = end + 2;
    }
    add(extraLine);
    return list;
}

bool SetHardenedOptions(CURL* easy, const ProxySettings& proxy) {
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85 names protocols by text
    const bool protocols =
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
    constexpr long kHttpOnly = CURLPROTO_HTTP | CURLPROTO_HTTPS;
    const bool protocols = curl_easy_setopt(easy, CURLOPT_PROTOCOLS, kHttpOnly) == CURLE_OK &&
                           curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, kHttpOnly) == CURLE_OK;
#endif
    // The conditions short-circuit: the first option libcurl rejects makes the whole call false,
    // and ApplyProxy is then not reached.
    return protocols && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           ApplyProxy(easy, proxy);
}

void StopTransfersOn(CURL* easy, const std::stop_token& stop) {
    // Progress callbacks run only with NOPROGRESS off.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &AbortWhenStopped);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &stop);
}

ReplyLine ReadReplyLine(std::string_view line) {
    while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
    ReplyLine read;
    read.line = line;
    // The status test comes first and minds case. A blank line is kEnd before any colon search,
    // and a line without a colon stays kOther.
    if (line.starts_with("HTTP/")) {
        read.kind = ReplyLine::Kind::kStatus;
        read.status = StatusCode(line);
    } else if (TrimBlanks(line).empty()) {
        read.kind = ReplyLine::Kind::kEnd;
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        read.kind = ReplyLine::Kind::kField;
        read.name = TrimBlanks(line.substr(0, colon));
        read.value = TrimBlanks(line.substr(colon + 1));
    }
    return read;
}

std::vector<ReplyLine> ReadReplyLines(std::string_view block) {
    constexpr std::string_view kLineEnd = "\r\n";
    std::vector<ReplyLine> lines;
    while (!block.empty()) {
        const std::size_t end = std::min(block.find(kLineEnd), block.size());
        lines.push_back(ReadReplyLine(block.substr(0, end)));
        // Clamping handles a last line without CR LF; a block ending in "\r\n\r\n" yields a final
        // kEnd line.
        block.remove_prefix(std::min(end + kLineEnd.size(), block.size()));
    }
    return lines;
}

}  // namespace tunelark
