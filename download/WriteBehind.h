#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "download/DownloadTerms.h"
#include "download/PartFile.h"

namespace tunelark {

// Asked just before a flush: returns what to do once the flush is over, with what was written
// before it now on disk (a job notes which parts were whole, then claims them in its record).
using DurableParts = std::function<std::function<void()>()>;

// Starts the disk writes of finished ranges of a file on a thread of its own: asking the system
// to write back can wait on a busy disk, and the threads receiving data should not. A range is
// added as a part ends, and after each batch of them it also waits until the disk holds what
// was written: a flush costs about as much per byte not yet flushed (a virtual disk's cache is
// emptied only then), so the final flush would otherwise wait for the whole file at once; and a
// part is durable, and may be claimed, only then. That is about once per part; a flush that
// takes long only makes the next one cover more.
class WriteBehind final {
public:
    // nullptr when no thread can be made (the writes then simply happen at the final flush).
    [[nodiscard]] static std::unique_ptr<WriteBehind> Start(const PartFile& file,
                                                            DurableParts durable = {});
    WriteBehind(const PartFile& file, DurableParts durable);
    // Lets the pending ranges go and joins the thread (thread_'s stop).
    ~WriteBehind() = default;
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    void Add(int64_t offset, int64_t length);

private:
    void Run(std::stop_token stop);

    const PartFile& file_;
    const DurableParts durable_;
    std::mutex mutex_;
    std::condition_variable_any pending_;
    std::deque<std::pair<int64_t, int64_t>> ranges_;
    std::jthread thread_;  // last: it stops and ends before what it uses goes
};

}  // namespace tunelark
