/*
 * Opens the download list and ties a queue to it for one command, with an interrupt watch that
 * stops the queue. Members are built in declaration order, so the watch starts before the store
 * and the queue exist. queueReady_, guarded by mutex_, tells Interrupt whether the queue may be
 * touched: it is set only after construction and cleared first in the destructor. WaitAndSum polls
 * the queue until it is idle, redrawing progress, then reports the result.
 */
#include "cli/ListSession.h"

#include <cstdio>

#include "cli/Commands.h"
#include "platform/ServiceConfig.h"

namespace tunelark::cli {
namespace {

// A command's downloads travel, and land, the way the settings said when it started.
DownloadSettings CommandDownloadSettings() {
    // The settings are read once, so a change made during the command does not affect its
    // downloads.
    const ServiceSettings now = Settings();
    DownloadSettings settings;
    settings.proxy = now.services.proxy;
    settings.paths = now.Paths();
    return settings;
}

void Say(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "tunelark-cli: %s\n", message.c_str());
}

}  // namespace

std::unique_ptr<DownloadStore> OpenList() {
    DownloadStore::Opened opened = DownloadStore::Open(DownloadStore::DefaultFile());
    // Prints only when the opening produced a message.
    Say(opened.message);
    return std::move(opened.store);
}

ListSession::ListSession(int32_t maxActive, DownloadHooks hooks, DownloadEvents events)
    : interrupts_([this] { Interrupt(); }),
      store_(OpenList()),
      queue_(std::make_unique<DownloadQueue>(*store_, maxActive, std::move(hooks),
                                             std::move(events), CommandDownloadSettings())) {
    std::lock_guard lock(mutex_);
    queueReady_ = true;
}

ListSession::~ListSession() {
    {
        std::lock_guard lock(mutex_);
        // Cleared before stopping so that an interrupt during teardown leaves the queue alone. An
        // Interrupt already holding the lock finishes its StopAll before this proceeds.
        queueReady_ = false;
    }
    // Stopping writes what waited: its failure is said too.
    queue_->StopAll();
    if (const StepFailure problem = queue_->WriteProblem().TakeToSay()) Say(problem->reason);
    // The queue is reset while the interrupt watch still exists, which is why the flag was cleared
    // first.
    queue_.reset();
}

void ListSession::Interrupt() {
    // The flags are set before the lock is taken, so Interrupted() and StopToken holders see the
    // stop even while the queue is not yet made.
    interrupted_ = true;
    interrupt_.request_stop();
    std::lock_guard lock(mutex_);
    if (queueReady_) queue_->StopAll();
}

int WaitAndSum(ListSession& session, BatchProgress& progress, const char* continuer) {
    // Each wait lasts up to kDrawEvery, and every wait that ends with the queue still busy
    // triggers a redraw.
    while (!session.Queue().WaitUntilIdleFor(kDrawEvery))
        progress.Draw(session.Queue().Live(), session.Queue().Paths());
    // An interrupt takes precedence over the summary, so the exit status is kExitInterrupted even
    // if some downloads finished.
    if (session.Interrupted()) {
        std::fprintf(stderr,
                     "tunelark-cli: interrupted; what was fetched is kept, and %s continues it\n",
                     continuer);
        return kExitInterrupted;
    }
    return progress.Finish();
}

}  // namespace tunelark::cli
