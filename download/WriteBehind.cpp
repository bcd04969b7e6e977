#include "download/WriteBehind.h"

#include <system_error>

namespace tunelark {

std::unique_ptr<WriteBehind> WriteBehind::Start(const PartFile& file, DurableParts durable) {
    try {
        return std::make_unique<WriteBehind>(file, std::move(durable));
    } catch (const std::system_error&) {
        return nullptr;
    }
}

WriteBehind::WriteBehind(const PartFile& file, DurableParts durable)
    : file_(file), durable_(std::move(durable)) {
    thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

void WriteBehind::Add(int64_t offset, int64_t length) {
    {
        std::lock_guard lock(mutex_);
        ranges_.emplace_back(offset, length);
    }
    pending_.notify_one();
}

void WriteBehind::Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        pending_.wait(lock, stop, [this] { return !ranges_.empty(); });
        // What is still pending at the end is left to the final flush.
        if (stop.stop_requested()) return;
        // All that is pending at once: a flush may have taken a while.
        std::deque<std::pair<int64_t, int64_t>> ranges;
        ranges.swap(ranges_);
        lock.unlock();
        for (const auto& [offset, length] : ranges) file_.StartWriteBack(offset, length);
        const std::function<void()> claim = durable_ ? durable_() : nullptr;
        if (file_.FlushWritten() && claim) claim();
        lock.lock();
    }
}

}  // namespace tunelark
