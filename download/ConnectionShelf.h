#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "net/CurlBase.h"

namespace tunelark {

// Connections that ended downloads left open, for the next download from the same server: a
// queue's downloads one after another then save a handshake each, as a browser's would.
// libcurl keeps a finished transfer's connection in the multi handle that drove it, and one
// multi handle must not be used on two threads at once (nor may libcurl's shared connection
// cache), so the shelf holds whole multi handles and lends each to one reply at a time.
class ConnectionShelf final {
public:
    explicit ConnectionShelf(size_t capacity = 8,
                             std::chrono::seconds idleLimit = std::chrono::seconds(20));
    ConnectionShelf(const ConnectionShelf&) = delete;
    ConnectionShelf& operator=(const ConnectionShelf&) = delete;

    // A multi handle whose cache holds a connection that was opened for `origin`, or null.
    [[nodiscard]] std::unique_ptr<CurlSoloMulti> Take(const std::string& origin);
    // Shelves an empty multi handle (its easy handle taken out); the oldest go past capacity.
    void Put(const std::string& origin, std::unique_ptr<CurlSoloMulti> multi);
    [[nodiscard]] size_t Size() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string origin;
        Clock::time_point shelved;
        std::unique_ptr<CurlSoloMulti> multi;
    };
    void DropStaleLocked(std::deque<Entry>& dropped);

    const size_t capacity_;
    const std::chrono::seconds idleLimit_;
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;  // oldest first
};

// The part of an address that tells which server a connection goes to: scheme, user and host
// with its port (everything before the path).
[[nodiscard]] std::string OriginOf(const std::string& address);

}  // namespace tunelark
