/*
 * Test helper that hands out event callbacks which append each call, tagged with a number the test
 * chooses, to one shared list in order. Tests then read back the calls for one tag, or the first
 * integer argument of those calls.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "player/MediaEvents.h"

namespace tunelark::test {

// Remembers every call of the callbacks it hands out, in order.
struct EventLog {
    struct Call {
        int32_t tag;  // which registration (the test's choice)
        std::intptr_t userValue;
        EventArgs args;
    };

    [[nodiscard]] EventCallback Recorder(int32_t tag) {
        // The callback captures this, so the log must outlive every callback it hands out.
        return [this, tag](std::intptr_t userValue, const EventArgs& args) {
            calls.push_back({tag, userValue, args});
        };
    }
    [[nodiscard]] std::vector<Call> Of(int32_t tag) const {
        std::vector<Call> found;
        for (const auto& call : calls) {
            if (call.tag == tag) found.push_back(call);
        }
        return found;
    }
    [[nodiscard]] std::vector<int32_t> Integers(int32_t tag) const {
        std::vector<int32_t> values;
        // Reads the first argument as int32_t. std::get throws if it holds another type, and at
        // throws if there are no arguments.
        for (const auto& call : Of(tag)) values.push_back(std::get<int32_t>(call.args.at(0)));
        return values;
    }

    std::vector<Call> calls;
};

}  // namespace tunelark::test
