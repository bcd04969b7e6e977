#include "download/ConnectionShelf.h"

#include <algorithm>

namespace tunelark {

ConnectionShelf::ConnectionShelf(size_t capacity, std::chrono::seconds idleLimit)
    : capacity_(capacity), idleLimit_(idleLimit) {}

std::unique_ptr<CurlSoloMulti> ConnectionShelf::Take(const std::string& origin) {
    std::deque<Entry> dropped;  // closed outside the lock: closing may write to the socket
    std::unique_ptr<CurlSoloMulti> multi;
    {
        std::lock_guard lock(mutex_);
        DropStaleLocked(dropped);
        // The newest: the likeliest to be still open at the server's end.
        const auto found = std::find_if(entries_.rbegin(), entries_.rend(),
                                        [&](const Entry& entry) { return entry.origin == origin; });
        if (found != entries_.rend()) {
            multi = std::move(found->multi);
            entries_.erase(std::next(found).base());
        }
    }
    return multi;
}

void ConnectionShelf::Put(const std::string& origin, std::unique_ptr<CurlSoloMulti> multi) {
    if (!multi || !multi->IsValid() || multi->Easy() || capacity_ == 0) return;
    std::deque<Entry> dropped;
    std::lock_guard lock(mutex_);
    DropStaleLocked(dropped);
    entries_.push_back({origin, Clock::now(), std::move(multi)});
    while (entries_.size() > capacity_) {
        dropped.push_back(std::move(entries_.front()));
        entries_.pop_front();
    }
}

size_t ConnectionShelf::Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

// Servers close idle connections after a while; one kept past that would cost a failed
// attempt before the new connection, so it goes before anyone takes it.
void ConnectionShelf::DropStaleLocked(std::deque<Entry>& dropped) {
    const auto oldest = Clock::now() - idleLimit_;
    while (!entries_.empty() && entries_.front().shelved < oldest) {
        dropped.push_back(std::move(entries_.front()));
        entries_.pop_front();
    }
}

std::string OriginOf(const std::string& address) {
    const size_t scheme = address.find("://");
    const size_t from = scheme == std::string::npos ? 0 : scheme + 3;
    return address.substr(0, std::min(address.size(), address.find_first_of("/?#", from)));
}

}  // namespace tunelark
