#include "tests/download/RawCaptureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tunelark::test {
namespace {

// Splits at CRLF, and a last piece with no CRLF is still a line: "GET / HTTP/1.1\r\nA: b" gives
// two lines, and an empty block gives none.
std::vector<std::string> Lines(const std::string& block) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find("\r\n", start);
        if (end == std::string::npos) end = block.size();
        lines.push_back(block.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void SendAll(int connection, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may write only part of the buffer, hence the loop; MSG_NOSIGNAL makes a peer that
        // has closed produce an error rather than SIGPIPE, and any error or zero gives up.
        const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace

RawCaptureServer::RawCaptureServer(std::string body) : body_(std::move(body)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
    listen(listener_, 16);
    // The bind asked for port 0, so the port the kernel chose is read back here.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { Accept(); });
}

RawCaptureServer::~RawCaptureServer() {
    // The wake byte makes the poll in Accept return, which ends the thread so that join can
    // finish.
    if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

std::string RawCaptureServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/file.bin";
}

std::vector<std::vector<std::string>> RawCaptureServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RawCaptureServer::Accept() {
    for (;;) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A wake byte ends the loop even when a connection is also pending, and so does a poll
        // error.
        if (poll(waits, 2, -1) <= 0 || (waits[1].revents & POLLIN) != 0) return;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Answer(connection);
        close(connection);
    }
}

void RawCaptureServer::Answer(int connection) {
    std::string block;
    char buffer[4096];
    // Reads only up to the blank line that ends the header block; if the peer closes first,
    // nothing is recorded or sent.
    while (block.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        block.append(buffer, static_cast<size_t>(n));
    }
    block.resize(block.find("\r\n\r\n"));
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(Lines(block));
    }
    long long first = 0;
    long long last = 0;
    // Only this exact spelling, with no space after the colon, is read as a range; any other
    // request gets 200 and the whole body.
    const size_t range = block.find("Range:bytes=");
    std::string head;
    std::string payload = body_;
    if (range != std::string::npos &&
        std::sscanf(block.c_str() + range, "Range:bytes=%lld-%lld", &first, &last) == 2) {
        // The last byte is clamped to the body: with a body of 1048577 bytes,
        // "Range:bytes=1048576-2097151" sends one byte with Content-Range "bytes
        // 1048576-1048576/1048577".
        last = std::min<long long>(last, static_cast<long long>(body_.size()) - 1);
        payload = body_.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
        head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) +
               "-" + std::to_string(last) + "/" + std::to_string(body_.size()) + "\r\n";
    } else {
        head = "HTTP/1.1 200 OK\r\n";
    }
    head += "Content-Length: " + std::to_string(payload.size()) + "\r\nConnection: close\r\n\r\n";
    // A HEAD gets the same status and Content-Length that a GET would get, but no payload.
    SendAll(connection, block.rfind("HEAD ", 0) == 0 ? head : head + payload);
}

}  // namespace tunelark::test
