#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tunelark::test {

// How the test server misbehaves; the default is a well-behaved file server.
struct ServerFaults {
    // Close the connection of a reply after this many body bytes (-1: never), for this many
    // replies.
    int64_t dropAfterBytes = -1;
    int dropReplies = 1 << 30;
    bool ignoreRange = false;                // answer 200 with the whole file
    int64_t shiftRange = 0;                  // answer a range shifted by this many bytes
    int64_t shortenRange = 0;                // answer a range this many bytes shorter at its end
    bool omitContentLength = false;          // chunked replies without Content-Length
    int status = 0;                          // answer every request with this status
    int rangedStatus = 0;                    // answer only ranged requests with this status
    int plainStatus = 0;                     // answer requests without Range with this 2xx status
    std::chrono::milliseconds stall{0};      // wait this long before each body
    std::chrono::milliseconds headDelay{0};  // and this long before each header block
    // Send the reply whose body starts at this byte of the file slowly (-1: none; 0 includes
    // the whole-file replies), pausing this long after each chunk.
    int64_t slowRangeFrom = -1;
    std::chrono::milliseconds slowPause{50};
    std::string contentEncoding{};
    std::string contentLocation{};
    // Validators sent with every file reply; an If-Range that names neither gets the whole file.
    std::string etag{};
    std::string lastModified{};
    // Send every body at most this fast per connection (0: as fast as it goes).
    int64_t bytesPerSecond = 0;
    // Paths answered 403, as an expired address is.
    std::set<std::string> deadPaths{};
};

// An HTTP server on 127.0.0.1 (port chosen by the system) that serves one body at every path,
// honours "Range: bytes=a-b" itself, and misbehaves as told. "/redirect/<name>" answers 302 to
// "/<name>".
class TestServer final {
public:
    explicit TestServer(std::string body);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    [[nodiscard]] std::string Url(const std::string& path = "/file.bin") const;
    void SetFaults(const ServerFaults& faults);

    // The Range header of every GET, in arrival order ("" for none).
    [[nodiscard]] std::vector<std::string> RangeHeaders() const;
    // How many HEAD requests came (the downloader's warm-ups).
    [[nodiscard]] int HeadRequests() const;
    // How many connections the requests came on (by the client's port).
    [[nodiscard]] int Connections() const;
    // The most replies whose body was under way at one time.
    [[nodiscard]] int PeakBodyReplies() const;
    // Body bytes handed to the connections in all.
    [[nodiscard]] int64_t BodyBytesSent() const;
    // The If-Range header of every GET, in arrival order ("" for none).
    [[nodiscard]] std::vector<std::string> IfRangeHeaders() const;
    // Waits until no reply's body is under way (the client closed or read them all); false
    // on time-out.
    [[nodiscard]] bool WaitForNoBody(std::chrono::seconds limit) const;

private:
    struct Reply {
        int64_t first = 0;
        int64_t last = -1;
        bool ranged = false;
        bool drops = false;
    };
    void Serve(const httplib::Request& request, httplib::Response& response);
    Reply Plan(const std::string& range, const ServerFaults& faults, httplib::Response& response);
    void SendBody(const Reply& reply, const ServerFaults& faults, bool head,
                  httplib::Response& response);
    bool Write(const Reply& reply, const ServerFaults& faults, size_t offset, size_t length,
               httplib::DataSink& sink);
    // False when the server is shutting down.
    bool Stall(std::chrono::milliseconds pause);

    const std::string body_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    mutable std::condition_variable bodyEnded_;
    bool stopped_ = false;
    ServerFaults faults_;
    std::vector<std::string> ranges_;
    int heads_ = 0;
    std::set<int> clientPorts_;
    int bodiesUnderWay_ = 0;
    int peakBodies_ = 0;
    int64_t bodyBytes_ = 0;
    std::vector<std::string> ifRanges_;
};

}  // namespace tunelark::test
