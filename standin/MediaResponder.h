#pragma once

#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "standin/FaultSwitches.h"
#include "standin/StopSignal.h"

namespace tunelark::standin {

// What a media reply serves.
struct MediaReply {
    std::filesystem::path file;
    std::string contentType;
    std::string location;  // sent as Content-Location
    // The server-wide drop switch, read again before each piece: a drop set while a reply is
    // under way cuts that reply too (at once for drop=0).
    std::function<std::optional<int64_t>()> liveDrop;
    // Not 0: the file's validators change with it (a file replaced on the server; the file
    // served is that version's).
    int version = 0;
};

// Answers with the file, or the part of it that the Range header asks for (206 with
// Content-Range; 416 for a start past the end), with Content-Length and Accept-Ranges, and
// with the media fault switches applied.
void ServeMedia(const httplib::Request& request, httplib::Response& response,
                const MediaReply& media, const FaultSwitches& faults, StopSignal& stop);

}  // namespace tunelark::standin
