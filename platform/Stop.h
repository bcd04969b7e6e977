#pragma once

#include <mutex>
#include <stop_token>

namespace tunelark {

// A stop is a std::stop_token, whoever asks for it: a worker's or a queue slot's jthread, a
// download in the list, a download job, the pool's warm-ups, the write-behind's end. Whatever
// may have to end early takes one (a transfer, a probe, a wait, a caller's hook), and every
// question about it is asked the token's way round: true means "stop now", as in
// stop_requested(); libcurl's progress callback answers it in one place (StopTransfersOn,
// net/CurlBase.h). A jthread's own token needs no adapting.
//
// Two helpers carry a token where a parameter cannot:
// - StopScope puts one on the calling thread for the blocking calls deep inside a piece of work
//   (the web request, the download's probes, a caller's fresh-address callback), so that it
//   need not travel through every signature in between;
// - StopSwitch is a stop that can be lowered again, for a download job that is stopped and
//   then set running, or that starts over: each raise stops every token handed out since the
//   last lowering; a token taken after the lowering is a fresh one.

// While a scope lives, CurrentStop() on its thread is the scope's token. Scopes nest; the inner
// one rules until it goes. Other threads, and a thread without a scope (the GUI thread), are
// never asked to stop.
class StopScope final {
public:
    explicit StopScope(std::stop_token stop);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    const std::stop_token stop_;
    const std::stop_token* const previous_;
};

// The token of the calling thread's innermost scope; one that is never asked without a scope.
[[nodiscard]] std::stop_token CurrentStop();

class StopSwitch final {
public:
    void Set(bool raised);
    [[nodiscard]] std::stop_token Token() const;

private:
    mutable std::mutex mutex_;
    std::stop_source source_;
};

}  // namespace tunelark
