/*
 * A loopback HTTP server that serves one body at every path, parses Range itself and injects the
 * faults described by ServerFaults. Serve logs each request, snapshots the faults under the mutex
 * and applies the header-level faults. Plan then picks the status and byte span, and SendBody
 * installs a content provider whose calls go through Write, which stalls, throttles or drops the
 * connection. All counters and logs share mutex_. bodiesUnderWay_ counts body providers not yet
 * released and is signalled through bodyEnded_. stopped_ with stopping_ lets every Stall end at
 * once when the destructor runs, so the listening thread can be joined.
 */
#include "tests/download/TestServer.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "tests/platform/LoopbackServer.h"

namespace tunelark::test {
namespace {

// Caps each write; with throttling, one full chunk of 65536 bytes at 1,000,000 B/s waits 65 ms
// first.
constexpr size_t kServerChunk = 64 * 1024;

bool ParseRange(const std::string& value, int64_t& first, int64_t& last) {
    long long a = 0;
    long long b = 0;
    // Both ends are required: "bytes=100-" converts one value, so it counts as no range and the
    // whole file is served.
    if (std::sscanf(value.c_str(), "bytes=%lld-%lld", &a, &b) != 2) return false;
    first = a;
    last = b;
    return true;
}

}  // namespace

TestServer::TestServer(std::string body) : body_(std::move(body)) {
    // Registered before the catch-all route so redirect paths reach this handler.
    server_.Get(R"(/redirect/(.*))",
                [](const httplib::Request& request, httplib::Response& response) {
                    std::string target = "/";
                    target += request.matches[1].str();
                    response.set_redirect(target);
                });
    server_.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
    });
    ServeAsATestServer(server_);
    // Binding first makes port_ known before listening starts.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The loop below keeps the constructor from returning before the server accepts requests.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
}

TestServer::~TestServer() {
    {
        std::lock_guard lock(mutex_);
        // Setting stopped_ under the lock and then notifying makes every pending Stall return
        // false, so providers fail and their handler threads finish before stop and join.
        stopped_ = true;
    }
    stopping_.notify_all();
    server_.stop();
    thread_.join();
}

std::string TestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestServer::SetFaults(const ServerFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

std::vector<std::string> TestServer::RangeHeaders() const {
    std::lock_guard lock(mutex_);
    return ranges_;
}

int TestServer::HeadRequests() const {
    std::lock_guard lock(mutex_);
    return heads_;
}

int TestServer::Connections() const {
    std::lock_guard lock(mutex_);
    // Connections are counted as distinct client ports seen, so reused keep-alive connections
    // count once.
    return static_cast<int>(clientPorts_.size());
}

int64_t TestServer::BodyBytesSent() const {
    std::lock_guard lock(mutex_);
    return bodyBytes_;
}

std::vector<std::string> TestServer::IfRangeHeaders() const {
    std::lock_guard lock(mutex_);
    return ifRanges_;
}

bool TestServer::WaitForNoBody(std::chrono::seconds limit) const {
    std::unique_lock lock(mutex_);
    return bodyEnded_.wait_for(lock, limit, [this] { return bodiesUnderWay_ == 0; });
}

int TestServer::PeakBodyReplies() const {
    std::lock_guard lock(mutex_);
    return peakBodies_;
}

void TestServer::Serve(const httplib::Request& request, httplib::Response& response) {
    // This server answers ranges itself (and wrongly when told), not the library.
    const_cast<httplib::Request&>(request).ranges.clear();
    std::string range = request.get_header_value("Range");
    const std::string ifRange = request.get_header_value("If-Range");
    ServerFaults faults;
    {
        std::lock_guard lock(mutex_);
        // HEAD requests are only counted; their Range and If-Range are not logged, so the logs
        // hold GETs alone.
        clientPorts_.insert(request.remote_port);
        if (request.method == "HEAD") {
            ++heads_;
        } else {
            ranges_.push_back(range);
            ifRanges_.push_back(ifRange);
        }
        // A copy is taken so that one request sees one consistent set of faults even if SetFaults
        // runs meanwhile.
        faults = faults_;
    }
    if (faults.deadPaths.count(request.path) > 0) {
        response.status = 403;
        response.set_content("expired", "text/plain");
        return;
    }
    if (!faults.etag.empty()) response.set_header("ETag", faults.etag);
    if (!faults.lastModified.empty()) response.set_header("Last-Modified", faults.lastModified);
    // An If-Range naming neither validator drops the range, so the reply becomes the whole file as
    // in an ordinary GET.
    if (!ifRange.empty() && ifRange != faults.etag && ifRange != faults.lastModified) range.clear();
    // headDelay holds back the status line and headers, before any status fault is applied.
    if (faults.headDelay.count() > 0) std::this_thread::sleep_for(faults.headDelay);
    if (faults.status != 0) {
        response.status = faults.status;
        response.set_content("error", "text/plain");
        return;
    }
    if (!faults.contentEncoding.empty())
        response.set_header("Content-Encoding", faults.contentEncoding);
    if (!faults.contentLocation.empty())
        response.set_header("Content-Location", faults.contentLocation);
    const Reply reply = Plan(range, faults, response);
    // Plan's error answers (416, or a rangedStatus of 400 or more) already carry their content and
    // get no body provider.
    if (response.status >= 400) return;
    SendBody(reply, faults, request.method == "HEAD", response);
}

TestServer::Reply TestServer::Plan(const std::string& range, const ServerFaults& faults,
                                   httplib::Response& response) {
    Reply reply;
    // Defaults to the whole file: first 0, last size−1.
    reply.last = static_cast<int64_t>(body_.size()) - 1;
    response.status = 200;
    // ignoreRange short-circuits before parsing, so reply keeps the whole-file span; plainStatus
    // such as 203 replaces the 200.
    if (range.empty() || faults.ignoreRange || !ParseRange(range, reply.first, reply.last)) {
        if (faults.plainStatus != 0) response.status = faults.plainStatus;
        return reply;
    }
    if (faults.rangedStatus != 0) {
        response.status = faults.rangedStatus;
        response.set_content("error", "text/plain");
        return reply;
    }
    reply.ranged = true;
    const auto end = static_cast<int64_t>(body_.size()) - 1;
    // Clamps the end: on a 100-byte body, "bytes=90-199" becomes 90–99.
    reply.last = std::min(reply.last, end);
    // A start past the end, e.g. "bytes=100-150" on a 100-byte body, gets 416 with an empty body.
    if (reply.first > reply.last) {
        response.status = 416;
        response.set_content("", "text/plain");
        return reply;
    }
    // A shift that would leave the file is not made (that part is answered rightly).
    if (reply.first + faults.shiftRange <= end) {
        reply.first += faults.shiftRange;
        reply.last = std::min(reply.last + faults.shiftRange, end);
    }
    // Shortening never leaves less than one byte: 10–59 shortened by 100 becomes 10–10.
    reply.last = std::max(reply.first, reply.last - faults.shortenRange);
    response.status = 206;
    char contentRange[96];
    // Content-Range reports the span actually sent, shifted or shortened, against the full file
    // size.
    std::snprintf(contentRange, sizeof contentRange, "bytes %lld-%lld/%zu",
                  static_cast<long long>(reply.first), static_cast<long long>(reply.last),
                  body_.size());
    response.set_header("Content-Range", contentRange);
    return reply;
}

void TestServer::SendBody(const Reply& planned, const ServerFaults& faults, bool head,
                          httplib::Response& response) {
    Reply reply = planned;
    // A HEAD reply's provider is never called, only released: it is no body under way.
    const int counted = head ? 0 : 1;
    {
        std::lock_guard lock(mutex_);
        bodiesUnderWay_ += counted;
        peakBodies_ = std::max(peakBodies_, bodiesUnderWay_);
        // dropReplies is read and decremented on the live faults_, so it counts down across
        // requests while dropAfterBytes comes from this request's snapshot.
        if (faults.dropAfterBytes >= 0 && faults_.dropReplies > 0) {
            reply.drops = true;
            --faults_.dropReplies;
        }
    }
    // Runs when the provider is released, after a full send or an aborted one, so the under-way
    // count always falls back.
    auto done = [this, counted](bool) {
        {
            std::lock_guard lock(mutex_);
            bodiesUnderWay_ -= counted;
        }
        bodyEnded_.notify_all();
    };
    // An empty body with no range has last −1, so length is 0 and no provider is installed.
    const auto length = static_cast<size_t>(reply.last - reply.first + 1);
    auto write = [this, reply, faults](size_t offset, size_t size, httplib::DataSink& sink) {
        return Write(reply, faults, offset, size, sink);
    };
    if (length == 0) {
        // No provider will be released for an empty body, so the count is settled here.
        done(true);
        response.set_content("", "application/octet-stream");
    } else if (faults.omitContentLength) {
        // The counter lives on the heap so progress survives across the provider's calls and any
        // copies of it.
        auto sent = std::make_shared<size_t>(0);
        response.set_chunked_content_provider(
            "application/octet-stream",
            [write, sent, length](size_t, httplib::DataSink& sink) {
                // Once all bytes are out, sink.done ends the chunked stream.
                if (*sent == length) {
                    sink.done();
                    return true;
                }
                const size_t size = std::min(kServerChunk, length - *sent);
                if (!write(*sent, size, sink)) return false;
                *sent += size;
                return true;
            },
            done);
    } else {
        response.set_content_provider(
            length, "application/octet-stream",
            [write](size_t offset, size_t size, httplib::DataSink& sink) {
                return write(offset, std::min(size, kServerChunk), sink);
            },
            done);
    }
}

bool TestServer::Write(const Reply& reply, const ServerFaults& faults, size_t offset, size_t length,
                       httplib::DataSink& sink) {
    // The stall fault applies only before a reply's first chunk.
    if (offset == 0 && faults.stall.count() > 0 && !Stall(faults.stall)) return false;
    // Every chunk after the first of the reply starting at slowRangeFrom waits slowPause; the
    // default −1 never equals a reply's first byte.
    if (reply.first == faults.slowRangeFrom && offset > 0 && !Stall(faults.slowPause)) {
        return false;
    }
    if (faults.bytesPerSecond > 0 &&
        !Stall(std::chrono::milliseconds(1000 * static_cast<int64_t>(length) /
                                         faults.bytesPerSecond))) {
        return false;
    }
    // With dropAfterBytes 100000, a chunk at offset 65536 of length 65536 writes 34464 bytes and
    // then returns false, closing the connection.
    if (reply.drops && static_cast<int64_t>(offset + length) > faults.dropAfterBytes) {
        const auto keep = static_cast<size_t>(
            std::max<int64_t>(faults.dropAfterBytes - static_cast<int64_t>(offset), 0));
        if (keep > 0) sink.write(body_.data() + reply.first + static_cast<int64_t>(offset), keep);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Counted before the write, so the total includes bytes handed to a sink that then fails.
        bodyBytes_ += static_cast<int64_t>(length);
    }
    return sink.write(body_.data() + reply.first + static_cast<int64_t>(offset), length);
}

bool TestServer::Stall(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex_);
    // The wait ends early, returning false, once stopped_ is set.
    return !stopping_.wait_for(lock, pause, [this] { return stopped_; });
}

}  // namespace tunelark::test
