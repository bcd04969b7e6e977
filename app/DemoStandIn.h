#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Failure.h"

namespace tunelark {

// The stand-in services for `tunelark --demo`: tunelark-standin started on a free loopback
// port, stopped when this object goes (and by the kernel should this process die first).
class DemoStandIn final {
    struct Key {
        explicit Key() = default;
    };

public:
    // Starts `program` and waits for the line that says where it listens; why not when it does
    // not start.
    [[nodiscard]] static OrFailure<std::unique_ptr<DemoStandIn>> Start(
        const std::filesystem::path& program);
    ~DemoStandIn();
    // Use Start; the private key keeps construction inside the class.
    DemoStandIn(Key, pid_t pid) : pid_(pid) {}
    DemoStandIn(const DemoStandIn&) = delete;
    DemoStandIn& operator=(const DemoStandIn&) = delete;

    // "http://127.0.0.1:PORT"
    [[nodiscard]] const std::string& Base() const { return base_; }
    // Points every service of this process at the stand-in, for the next request on.
    void PointServicesHere() const;

private:
    pid_t pid_;
    std::string base_;
};

// The stand-in program that belongs to this one: `relative` from this program's folder (the
// installed layout), else the build tree's. Empty when neither exists.
[[nodiscard]] std::filesystem::path FindStandIn(const std::filesystem::path& relative);

}  // namespace tunelark
