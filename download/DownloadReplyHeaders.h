#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>

#include "download/PartRecord.h"
#include "net/CurlBase.h"

namespace tunelark {

// "bytes <first>-<last>/<total>"; total is -1 for "*".
struct ContentRange {
    int64_t first = 0;
    int64_t last = 0;
    int64_t total = -1;
};

[[nodiscard]] std::optional<ContentRange> ParseContentRange(const std::string& value);

// The header lines of the last reply a transfer received (a redirect's lines are forgotten
// when the next status line arrives). Install with Attach before the transfer.
class DownloadReplyHeaders final {
public:
    void Attach(CURL* easy);

    [[nodiscard]] int32_t Status() const { return status_; }
    // -1 when the reply carried no usable Content-Length.
    [[nodiscard]] int64_t ContentLength() const { return contentLength_; }
    [[nodiscard]] const std::string& ContentRangeValue() const { return contentRange_; }
    // "" when absent; "identity" counts as absent.
    [[nodiscard]] const std::string& ContentEncoding() const { return contentEncoding_; }
    // As the server sent it, blanks trimmed; "" when absent.
    [[nodiscard]] const std::string& ContentType() const { return contentType_; }
    [[nodiscard]] const std::optional<std::string>& ContentLocation() const {
        return contentLocation_;
    }
    // The strong ETag ("" when absent or weak) and the Last-Modified date ("" when absent).
    [[nodiscard]] const Validators& FileValidators() const { return validators_; }
    // The blank line that ends the reply's header block has arrived.
    [[nodiscard]] bool Complete() const { return complete_; }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    void Take(const ReplyLine& read);

    int32_t status_ = 0;
    int64_t contentLength_ = -1;
    std::string contentRange_;
    std::string contentEncoding_;
    std::string contentType_;
    std::optional<std::string> contentLocation_;
    Validators validators_;
    bool complete_ = false;
};

}  // namespace tunelark
