#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "download/TransferOptions.h"

namespace tunelark {

// The easy handles of one job. A worker takes one for its run and gives it back, so the next
// run reuses the handle's open connection instead of connecting anew. Before the job knows the
// file's length, the pool may open connections for its ranged runs: a HEAD request each, made
// while the length probe waits, so that the runs' first bytes come a round trip sooner (libcurl
// keeps a connection in the easy handle that made it, for the handle's next request).
class EasyPool final {
public:
    EasyPool() = default;
    ~EasyPool();
    EasyPool(const EasyPool&) = delete;
    EasyPool& operator=(const EasyPool&) = delete;

    // Starts `count` warm-up requests to the (already escaped) address, each on a thread and an
    // easy handle of its own; a handle joins the pool when its request ends, however it ends.
    void WarmUp(const std::string& address, const DownloadSettings& settings, int32_t count);
    // How long Take waits for a warm-up still under way rather than open a new connection.
    void SetPatience(std::chrono::steady_clock::duration patience);

    // A pooled handle, or a new one; empty when libcurl cannot make one.
    [[nodiscard]] CurlEasy Take();
    void Give(CurlEasy easy);
    // Ends the warm-ups and closes the pooled handles and their connections.
    void Clear();

private:
    void Warm(CurlEasy easy, const std::string& address, const DownloadSettings& settings);
    void EndWarmUps();

    std::mutex mutex_;
    std::condition_variable given_;
    std::vector<CurlEasy> idle_;
    int32_t warming_ = 0;  // warm-up requests under way
    std::chrono::steady_clock::duration patience_{};
    std::stop_source warmUpsEnd_;       // asked once the warm-ups are to end
    std::vector<std::thread> warmUps_;  // started and joined by the pool's owner's thread
};

}  // namespace tunelark
