#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <stop_token>

#include "cli/BatchProgress.h"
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
    // Asked to stop by Ctrl-C or SIGTERM, for work besides the queue's.
    [[nodiscard]] std::stop_token StopToken() const { return interrupt_.get_token(); }

private:
    void Interrupt();

    std::atomic<bool> interrupted_{false};
    std::stop_source interrupt_;
    std::mutex mutex_;  // whether the queue is there for an interrupt to stop
    bool queueReady_ = false;
    InterruptWatch interrupts_;
    std::unique_ptr<DownloadStore> store_;
    std::unique_ptr<DownloadQueue> queue_;
};

// How often a batch's running downloads are drawn.
inline constexpr std::chrono::milliseconds kDrawEvery{500};

// Waits for the session's queue, drawing the running downloads; then the summary's exit status,
// or kExitInterrupted after Ctrl-C (saying that `continuer`, a command, continues it).
[[nodiscard]] int WaitAndSum(ListSession& session, BatchProgress& progress, const char* continuer);

}  // namespace tunelark::cli
