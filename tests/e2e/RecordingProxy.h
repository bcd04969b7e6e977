/*
 * Runs an httplib server on a free loopback port as a plain-http forward proxy that records every
 * request and forwards it. The constructor registers one catch-all GET handler, binds, and serves
 * on a thread of its own until the destructor stops and joins it. Handle appends each request line
 * under the mutex, and tests read the lines from their own thread through RequestLines or Saw. An
 * allowed request is sent again by a fresh httplib client to the origin named in its target, and
 * the origin's status, Location, body and Content-Type are passed back.
 */
#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/LoopbackServer.h"

namespace tunelark::test {

// A plain-http forward proxy on loopback that notes each request line ("GET http://...") and
// passes the request on; with credentials it answers 407 to a request without exactly them.
class RecordingProxy final {
public:
    // An empty credential string turns the check off; otherwise expected_ holds the exact
    // Proxy-Authorization value, "Basic " plus the base64 of "user:password".
    explicit RecordingProxy(std::string credentials = "")
        : expected_(credentials.empty() ? "" : "Basic " + Base64(credentials)) {
        // Only GET has a handler, and its ".*" pattern sends every GET to Handle, which runs on
        // the server thread.
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& reply) {
            Handle(request, reply);
        });
        ServeAsATestServer(server_);
        // Binding before the thread starts fixes port_, so Address is valid as soon as the
        // constructor returns; listen_after_bind then serves on the socket that is already bound.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~RecordingProxy() {
        // stop makes listen_after_bind return on the server thread, so the join that follows does
        // not block.
        server_.stop();
        thread_.join();
    }
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    [[nodiscard]] std::string Address() const {
        return "http://127.0.0.1:" + std::to_string(port_);
    }
    // Returns a copy taken under the lock, so callers can iterate over it while the server thread
    // keeps appending.
    [[nodiscard]] std::vector<std::string> RequestLines() const {
        const std::lock_guard guard(lock_);
        return lines_;
    }
    // Whether a request line starts with `start`.
    [[nodiscard]] bool Saw(const std::string& start) const {
        for (const std::string& line : RequestLines()) {
            if (line.starts_with(start)) return true;
        }
        return false;
    }

private:
    // Standard base64 with '=' padding, three input bytes to four digits; e.g. "Ma" gives value
    // 0x4D6100, whose digits 19, 22 and 4 are "TWE", padded to "TWE=".
    static std::string Base64(const std::string& bytes) {
        static constexpr char kDigits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t at = 0; at < bytes.size(); at += 3) {
            unsigned value = static_cast<unsigned char>(bytes[at]) << 16;
            if (at + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[at + 1]) << 8;
            if (at + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[at + 2]);
            out += kDigits[(value >> 18) & 63];
            out += kDigits[(value >> 12) & 63];
            out += at + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
            out += at + 2 < bytes.size() ? kDigits[value & 63] : '=';
        }
        return out;
    }

    void Handle(const httplib::Request& request, httplib::Response& reply) {
        {
            const std::lock_guard guard(lock_);
            // Recorded before the credential check, so a request answered 407 still shows up in
            // RequestLines and Saw.
            lines_.push_back(request.method + " " + request.target);
        }
        // Plain string equality: any other value or a missing header gets 407, and the request is
        // not forwarded.
        if (!expected_.empty() && request.get_header_value("Proxy-Authorization") != expected_) {
            reply.status = 407;
            reply.set_header("Proxy-Authenticate", "Basic realm=\"test\"");
            return;
        }
        // "http://host:port/path?query": the origin, then the rest.
        const auto pathStart = request.target.find('/', request.target.find("://") + 3);
        httplib::Client origin(request.target.substr(0, pathStart));
        httplib::Headers headers;
        for (const auto& [name, value] : request.headers) {
            // Not Range: this server cuts the whole reply to the range itself.
            if (name == "User-Agent" || name == "Referer") {
                headers.emplace(name, value);
            }
        }
        const auto answer = origin.Get(request.target.substr(pathStart), headers);
        // No reply from the origin at all, such as a refused connection, becomes 502 with an empty
        // body.
        if (!answer) {
            reply.status = 502;
            return;
        }
        reply.status = answer->status;
        // Location is the only origin header copied apart from Content-Type, so redirects still
        // reach the client through the proxy.
        for (const char* name : {"Location"}) {
            if (answer->has_header(name)) reply.set_header(name, answer->get_header_value(name));
        }
        reply.set_content(answer->body, answer->get_header_value("Content-Type").c_str());
    }

    const std::string expected_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Mutable so the const readers can lock it; it guards lines_ alone.
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

}  // namespace tunelark::test
