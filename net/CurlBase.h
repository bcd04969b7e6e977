#pragma once

#include <curl/curl.h>

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProxySettings.h"
#include "text/Text.h"

namespace tunelark {

// What every libcurl user here builds on: the easy handle and header list as owning values,
// the options no transfer may go without, and the reading of a reply's header lines.

struct CurlEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// One easy handle driven through a multi handle of its own, so that a wait can be cut into
// slices or a reply held open; the easy handle (which must outlive this) is taken out again
// before the multi handle goes.
class CurlSoloMulti final {
public:
    CurlSoloMulti();
    ~CurlSoloMulti();
    CurlSoloMulti(const CurlSoloMulti&) = delete;
    CurlSoloMulti& operator=(const CurlSoloMulti&) = delete;

    [[nodiscard]] bool IsValid() const { return multi_ != nullptr; }
    [[nodiscard]] CURLM* Handle() const { return multi_; }
    // Adds the easy handle (once); false when libcurl cannot.
    [[nodiscard]] bool Add(CURL* easy);
    // The easy handle added; nullptr before.
    [[nodiscard]] CURL* Easy() const { return easy_; }
    // Takes the easy handle out again; the connections its transfers left open stay in the
    // multi handle's cache, for the next easy handle added.
    void Remove();

private:
    CURLM* multi_;
    CURL* easy_ = nullptr;
};

// Adds one line to the list; false (the list unchanged) when libcurl cannot.
[[nodiscard]] bool AppendLine(CurlList& list, const std::string& line);

// A request header block (lines joined by CR LF) as libcurl's list, plus an extra line; empty
// lines are left out.
[[nodiscard]] CurlList HeaderList(const Text& block, const std::string& extraLine = {});

// No signals (transfers run on worker threads), and http and https only, for the request and
// for every redirect: never file: or another scheme out of a hostile address or Location. And
// the caller's proxy (ProxySetup.h).
[[nodiscard]] bool SetHardenedOptions(CURL* easy, const ProxySettings& proxy);

// The handle's transfers end (CURLE_ABORTED_BY_CALLBACK) once `stop` is asked, checked each time
// libcurl reports progress: at least once a second while a server is silent, more often while
// data flows. The only progress callback here; `stop` must outlive the transfers.
void StopTransfersOn(CURL* easy, const std::stop_token& stop);

// One line of a reply's header block as libcurl hands it to a header callback.
struct ReplyLine {
    enum class Kind { kStatus, kField, kEnd, kOther };
    Kind kind = Kind::kOther;
    int status = 0;          // kStatus: the code, 0 when it is not a number up to 999
    std::string_view name;   // kField: without blanks around it
    std::string_view value;  // kField: without blanks around it
    std::string_view line;   // the whole line without its CR LF
};

// Sorts the line: "HTTP/..." starts a reply, "Name: value" is a field, a blank line ends the
// block; anything else (a line without a colon) is kOther.
[[nodiscard]] ReplyLine ReadReplyLine(std::string_view line);

// A header block kept as text (its lines joined by CR LF, as a transfer collects them), read line
// by line as ReadReplyLine reads each; the views point into the block.
[[nodiscard]] std::vector<ReplyLine> ReadReplyLines(std::string_view block);

}  // namespace tunelark
