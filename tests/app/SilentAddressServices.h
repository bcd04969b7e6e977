#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/platform/LoopbackServer.h"

namespace tunelark::test {

// A loopback server whose MV-site address services (/tool/...) take requests and answer
// nothing until the server goes; other routes may be added before it starts.
class SilentAddressServices final {
public:
    explicit SilentAddressServices(const std::function<void(httplib::Server&)>& moreRoutes = {}) {
        server_.Routes().Get(R"(/tool/.+)", [this](const httplib::Request&, httplib::Response&) {
            ++requests_;
            for (int i = 0; i < 60'000 && !released_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        if (moreRoutes) moreRoutes(server_.Routes());
        server_.Start();
    }
    ~SilentAddressServices() { released_ = true; }
    SilentAddressServices(const SilentAddressServices&) = delete;
    SilentAddressServices& operator=(const SilentAddressServices&) = delete;

    [[nodiscard]] std::string Base() const { return server_.Url(""); }
    // How many address requests have come in.
    [[nodiscard]] int Requests() const { return requests_; }

private:
    std::atomic<bool> released_{false};
    std::atomic<int> requests_{0};
    LoopbackServer server_;
};

}  // namespace tunelark::test
