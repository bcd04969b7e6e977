#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "download/DownloadTerms.h"
#include "download/OpenReply.h"
#include "platform/Failure.h"
#include "text/Text.h"

namespace tunelark {

struct LengthProbeResult {
    StepFailure failure;      // why there is no length; Cancelled by the thread's stop scope
    int64_t length = 0;       // the announced length
    std::string partAddress;  // where the ranges go: the address after redirects, as sent
    // How long the header block took: a new connection's handshake and a round trip.
    std::chrono::steady_clock::duration headWait{};
    // The probe's own reply, held open, when it is the whole file: a plain 200 with the length
    // and no content encoding whose body has not ended. Its body is the file from byte 0.
    std::unique_ptr<OpenReply> body;
    Validators validators;  // the reply's
    int32_t status = 0;     // the reply's HTTP status; 0 when none came
    // The reply was a 206 to the If-Range probe: the file is the one the validators name.
    bool unchanged = false;
    // Where `body` starts in the file and how many bytes it brings.
    int64_t bodyFrom = 0;
    int64_t bodyLength = 0;
};

// What a probe for kept bytes asks for: bytes first..last (last may pass the file's end), sent
// only if the file is still the one the validators name.
struct KeptProbe {
    Validators validators;
    int64_t first = 0;
    int64_t last = 0;
};

// The length probe: a GET without Range, with the download header block. Fails on a transfer
// error, an HTTP error, a missing Content-Length or an encoded body (its bytes could not be
// stored by offset). The reply is kept open only where its body can serve as the file's data.
// With validators of kept bytes (`kept`), it asks for the kept probe's range with If-Range: a
// 206 tells the length by its Content-Range and that the file is unchanged, and its body, held
// open, is that range; a 200 is the whole (changed) file, kept open as without them. With a
// shelf, the probe goes over a connection left open there, and its reply read to the end
// leaves its connection there.
[[nodiscard]] LengthProbeResult ProbeLength(const Text& address, const DownloadSettings& settings,
                                            const KeptProbe& kept = {},
                                            std::shared_ptr<ConnectionShelf> shelf = nullptr);

}  // namespace tunelark
