/*
 * Starts a single StandInProcess, a function-local static, on the first call to Base and keeps it
 * until the program ends. Every other function talks to it over HTTP at that base address. Get
 * returns "" for a failed or non-200 reply, which Served passes on and SetMediaFaults treats as
 * failure.
 */
#include "SharedStandIn.h"

#include <httplib.h>

#include <cstdlib>

#include "tests/standin/StandInProcess.h"

namespace tunelark::test {
namespace {

StandInProcess& Process() {
    static StandInProcess process;
    return process;
}

std::string Get(const std::string& path) {
    httplib::Client client(SharedStandIn::Base());
    client.set_read_timeout(60, 0);  // the first request for a file makes it
    const auto reply = client.Get(path);
    return reply && reply->status == 200 ? reply->body : "";
}

}  // namespace

const std::string& SharedStandIn::Base() {
    return Process().Base();
}

ServiceConfig SharedStandIn::Config() {
    return {Base(), Base(), Base(), Base() + "/probe"};
}

std::string SharedStandIn::Served(const std::string& path) {
    return Get(path);
}

bool SharedStandIn::ServeThePrograms() {
    if (Base().empty()) return false;
    ::setenv("TUNELARK_MUSIC_BASE", Base().c_str(), 1);
    ::setenv("TUNELARK_MV_BASE", Base().c_str(), 1);
    return true;
}

bool SharedStandIn::SetMediaFaults(const std::string& query) {
    // Only the exact body "ok\n" counts as success.
    return Get("/control/media-faults?" + query) == "ok\n";
}

}  // namespace tunelark::test
