// The media check over any bytes, held in memory: FFmpeg's demuxers and decoders, the pass, the
// meters and the verdict's words. Whatever the bytes, the check ends with a verdict that holds
// together, and the refusal of a reply from its first bytes is worded for its role.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "media/MediaCheck.h"

extern "C" {
#include <libavutil/log.h>
}

namespace tunelark {
namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void CheckVerdict(const MediaCheck& check, MediaRole role) {
    const std::string noun = role == MediaRole::Mv ? ", not an MV" : ", not a song";
    switch (check.verdict) {
        case MediaVerdict::Clean:
            Require(check.message.empty(), "a clean file has no complaint");
            Require(!check.extension.empty() && check.extension[0] == '.',
                    "a clean file has its container's extension");
            Require(!check.format.audioCodec.empty() || !check.format.videoCodec.empty(),
                    "a clean file has sound or a picture");
            Require(role == MediaRole::Mv || !check.format.audioCodec.empty(),
                    "a clean song has sound");
            break;
        case MediaVerdict::NotMedia:
            Require(EndsWith(check.message, noun), "not media says what it is not");
            Require(check.extension.empty(), "what is not media has no extension");
            break;
        case MediaVerdict::Damaged:
            Require(check.message.rfind("damaged: ", 0) == 0, "damage is worded as such");
            Require(!check.loudness, "a damaged file has no loudness");
            break;
        case MediaVerdict::Stopped:
            Require(false, "nothing stopped the check");
            break;
        case MediaVerdict::Unchecked:
            Require(false, "the check runs in this process");
            break;
    }
    if (check.loudness) {
        Require(check.loudness->truePeak >= 0, "a true peak is not negative");
    }
}

}  // namespace
}  // namespace tunelark

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);  // FFmpeg's complaints about every input would drown the run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tunelark;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const MediaRole role = size % 2 == 0 ? MediaRole::Song : MediaRole::Mv;
    CheckVerdict(CheckMediaBytes(bytes, role), role);
    for (const char* type : {"text/html", "application/json", "text/plain; charset=gbk"}) {
        if (const auto words = NotMediaReply(type, bytes, static_cast<int64_t>(size), role)) {
            Require(EndsWith(*words, role == MediaRole::Mv ? ", not an MV" : ", not a song"),
                    "a refused reply says what it is not");
        }
    }
    return 0;
}
