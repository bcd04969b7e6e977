#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "cli/InterruptWatch.h"
#include "transfers/DownloadQueue.h"
#include "transfers/DownloadStore.h"

namespace tunelark::cli {

// The download list ($XDG_STATE_HOME/tunelark/downloads.db), opened for a command; what the
// opening had to do (a file set aside, a list kept in memory) is said on stderr.
[[nodiscard]] std::unique_ptr<DownloadStore> OpenList();

// The download list as a downloading command uses it: the list and a queue under a limit. Ctrl-C
// and SIGTERM stop what runs and leave it listed, with its bytes, for `tunelark-cli resume`.
// Make it before any other thread (the signals are blocked in threads made afterwards). A write
// to the list that failed is said when it goes.
class ListSession final {
public:
    ListSession(int32_t maxActive, DownloadHooks hooks = {}, DownloadEvents events = {});
    ~ListSession();
    ListSession(const ListSession&) = delete;
    ListSession& operator=(const ListSession&) = delete;

    [[nodiscard]] DownloadStore& Store() { return *store_; }
    [[nodiscard]] DownloadQueue& Queue() { return *queue_; }
    [[nodiscard]] bool Interrupted() const { return interrupted_; }
    // Why the queue listed nothing for `entry`: another running program fetches that file, or
    // the list could not be written (its own message follows when the session ends).
    [[nodiscard]] std::string WhyNotListed(const DownloadEntry& entry) const;

private:
    void Interrupt();

    std::atomic<bool> interrupted_{false};
    std::mutex mutex_;  // whether the queue is there for an interrupt to stop
    bool queueReady_ = false;
    InterruptWatch interrupts_;
    std::unique_ptr<DownloadStore> store_;
    std::unique_ptr<DownloadQueue> queue_;
};

}  // namespace tunelark::cli
