/*
 * Opens one GET and holds its reply so the body can be read later. ReadHead must come first: it
 * takes a connection from the shelf for the address's origin (or makes a new one), then drives the
 * transfer until the final header block is in. Body bytes that arrive before ReadBody gives a sink
 * are paused inside libcurl instead of being dropped. ReadBody resumes them, drives the transfer
 * to its end and sets reusable_, which the destructor checks before it shelves the connection.
 */
#include "download/OpenReply.h"

#include "net/SlicedPerform.h"
#include "platform/Stop.h"

namespace tunelark {
OpenReply::OpenReply(const DownloadSettings& settings, std::shared_ptr<ConnectionShelf> shelf)
    : settings_(settings), shelf_(std::move(shelf)), easy_(curl_easy_init()) {}

OpenReply::~OpenReply() {
    // Only a reply read whole to the end, and driven there by ReadBody, gives its connection back.
    // Remove takes out the easy handle, which dies with this object, before the multi is shelved
    // under the origin a later ReadHead looks up.
    if (!shelf_ || !reusable_ || !multi_) return;
    multi_->Remove();
    shelf_->Put(OriginOf(address_), std::move(multi_));
}

CURLcode OpenReply::ReadHead(const Text& address, const Text& headerBlock) {
    address_ = AddressForCurl(address);
    if (shelf_) multi_ = shelf_->Take(OriginOf(address_));
    if (!multi_) multi_ = std::make_unique<CurlSoloMulti>();
    // Failing to set up either handle is reported as out of memory, as is a failed Add.
    if (!easy_ || !multi_->IsValid()) return CURLE_OUT_OF_MEMORY;
    CURL* easy = easy_.get();
    headerList_ = HeaderList(headerBlock);
    PrepareFileRequest(easy, settings_, address_, headerList_.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OpenReply::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    headers_.Attach(easy);
    if (!multi_->Add(easy)) return CURLE_OUT_OF_MEMORY;
    running_ = true;
    const auto asked = std::chrono::steady_clock::now();
    // The header block of the last reply (a redirect's is followed past), or a body byte,
    // which waits in libcurl's hands until the body is read on.
    const auto headReady = [this] {
        const int32_t status = headers_.Status();
        // A paused body byte means the headers are already done. Otherwise the test waits past
        // interim 1xx and 3xx blocks, so after a 302 and then a 200 it is only the 200's complete
        // block that counts; a 4xx or 5xx status counts as well.
        return bodyPaused_ ||
               (headers_.Complete() && status >= 200 && (status < 300 || status >= 400));
    };
    // The idle limit and the overall deadline both use probeTimeout, so a trickling server cannot
    // stretch the wait past it.
    const SlicedEnd end = DriveInSlices(*multi_, {.enough = headReady,
                                                  .stop = CurrentStop(),
                                                  .idleLimit = settings_.probeTimeout,
                                                  .deadline = asked + settings_.probeTimeout});
    headWait_ = std::chrono::steady_clock::now() - asked;
    // When the transfer has not ended, body bytes may still come, and BodyPending reports that.
    running_ = !end.over;
    const CURLcode code = end.code;
    // A stop or a timeout is returned as such even when the header block had already arrived.
    if (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_OPERATION_TIMEDOUT) return code;
    // A transfer that failed after the final header block still told what it had to tell.
    return headReady() ? CURLE_OK : code;
}

std::string OpenReply::FinalAddress() const {
    char* final = nullptr;
    // The address after redirects; the address as given to curl when libcurl has none.
    if (curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &final) == CURLE_OK && final) {
        return final;
    }
    return address_;
}

FetchOutcome OpenReply::ReadBody(int64_t wanted, const ChunkSink& sink, std::stop_token stop) {
    sink_ = &sink;
    wanted_ = wanted;
    CURLcode code = CURLE_OK;
    if (running_ && bodyPaused_) {
        bodyPaused_ = false;
        // Hands the bytes held back at the pause to the sink first.
        code = curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
    }
    bool over = false;  // driven here to its end
    if (code == CURLE_OK && running_ && !refused_) {
        const SlicedEnd end =
            DriveInSlices(*multi_, {.stop = std::move(stop), .idleLimit = settings_.stallTimeout});
        code = end.code;
        over = end.over;
    }
    sink_ = nullptr;
    running_ = false;  // whatever is left of the reply goes with it
    // Overflow is checked first: both it and a refusal make TakeBody return 0, which libcurl
    // reports as a write error rather than CURLE_ABORTED_BY_CALLBACK.
    if (!overflow_.empty()) return FetchOutcome{FetchEnd::Failed, written_, overflow_};
    if (refused_ || code == CURLE_ABORTED_BY_CALLBACK) {
        return FetchOutcome{FetchEnd::Halted, written_, "stopped"};
    }
    if (code == CURLE_OK && written_ == wanted_) {
        // Reusable only when the drive here saw the transfer end.
        reusable_ = over;
        return FetchOutcome{FetchEnd::Complete, written_, {}};
    }
    // Example: a clean close after 300 of 1000 wanted bytes gives the message "the connection
    // closed after 300 of 1000 bytes".
    const std::string reason = code == CURLE_OK
                                   ? "the connection closed after " + std::to_string(written_) +
                                         " of " + std::to_string(wanted_) + " bytes"
                                   : curl_easy_strerror(code);
    return FetchOutcome{FetchEnd::Retry, written_, reason};
}

size_t OpenReply::OnBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<OpenReply*>(self)->TakeBody(data, size * count);
}

size_t OpenReply::TakeBody(const char* data, size_t size) {
    if (!sink_) {
        // No sink yet means this is still inside ReadHead, so the bytes are held for ReadBody.
        bodyPaused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Example: wanted 1000, written 900, and a chunk of 200 is an overflow; returning 0 aborts the
    // transfer.
    if (written_ + static_cast<int64_t>(size) > wanted_) {
        overflow_ = "the server sent more bytes than announced";
        return 0;
    }
    if (!(*sink_)(written_, data, size)) {
        refused_ = true;
        return 0;
    }
    written_ += static_cast<int64_t>(size);
    return size;
}

}  // namespace tunelark
