/*
 * Parses Content-Range values and gathers the header fields of a reply as libcurl hands them over
 * one line at a time. Attach registers the static OnHeader with this object as its user data;
 * OnHeader turns each raw line into a ReplyLine and passes it to Take. Take starts afresh at every
 * status line, so after redirects only the last reply's fields remain, and it marks the block
 * complete at the closing blank line.
 */
#include "download/DownloadReplyHeaders.h"

#include "text/AsciiText.h"

namespace tunelark {

std::optional<ContentRange> ParseContentRange(const std::string& value) {
    const std::string text = TrimAsciiBlanks(value);
    // The unit is matched without regard to case; text shorter than six bytes yields a shorter
    // prefix and fails here.
    if (AsciiLower(text.substr(0, 6)) != "bytes ") return std::nullopt;
    const size_t dash = text.find('-', 6);
    const size_t slash = text.find('/', 6);
    // For "bytes 0-99/1000", dash sits at 7 and slash at 10, giving first 0, last 99 and total
    // 1000.
    if (dash == std::string::npos || slash == std::string::npos || slash < dash) {
        return std::nullopt;
    }
    auto first = DecimalNumber(TrimAsciiBlanks(text.substr(6, dash - 6)));
    auto last = DecimalNumber(text.substr(dash + 1, slash - dash - 1));
    const std::string totalText = text.substr(slash + 1);
    // An unknown total ("*") is stored as -1, as ContentRange documents.
    auto total = totalText == "*" ? std::optional<int64_t>(-1) : DecimalNumber(totalText);
    // A range of one byte (first equal to last) passes; a reversed range or any unparsable number
    // rejects the whole value.
    if (!first || !last || !total || *last < *first) return std::nullopt;
    return ContentRange{*first, *last, *total};
}

void DownloadReplyHeaders::Attach(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &DownloadReplyHeaders::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
}

size_t DownloadReplyHeaders::OnHeader(char* data, size_t size, size_t count, void* self) {
    static_cast<DownloadReplyHeaders*>(self)->Take(
        ReadReplyLine(std::string_view(data, size * count)));
    // Reporting every byte as taken keeps libcurl going; any other count would abort the transfer.
    return size * count;
}

void DownloadReplyHeaders::Take(const ReplyLine& read) {
    switch (read.kind) {
        // A status line begins a new reply, so every field of the reply before it, a redirect's
        // included, is dropped first.
        case ReplyLine::Kind::kStatus:
            *this = DownloadReplyHeaders();
            status_ = static_cast<int32_t>(read.status);
            return;
        case ReplyLine::Kind::kEnd:
            // A blank line with no status line before it leaves the block incomplete.
            complete_ = status_ != 0;
            return;
        case ReplyLine::Kind::kOther:
            return;
        case ReplyLine::Kind::kField:
            break;
    }
    // Field names are matched without regard to case.
    const std::string name = AsciiLower(read.name);
    const std::string value(read.value);
    if (name == "content-length") {
        // An unparsable length becomes -1, the value for no usable Content-Length.
        contentLength_ = DecimalNumber(value).value_or(-1);
    } else if (name == "content-range") {
        contentRange_ = value;
    } else if (name == "content-encoding") {
        const std::string coding = AsciiLower(value);
        contentEncoding_ = coding == "identity" ? std::string() : coding;
    } else if (name == "content-type") {
        contentType_ = TrimAsciiBlanks(value);
    } else if (name == "content-location") {
        contentLocation_ = value;
    } else if (name == "etag") {
        // A weak tag may stand for bytes that differ: only a strong one says they are the same.
        const std::string tag = TrimAsciiBlanks(value);
        // A weak tag such as W/"x" does not start with a quote, so it is stored as "".
        validators_.etag = tag.size() >= 2 && tag.front() == '"' && tag.back() == '"' ? tag : "";
    } else if (name == "last-modified") {
        validators_.lastModified = TrimAsciiBlanks(value);
    }
}

}  // namespace tunelark
