#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "download/DownloadTerms.h"
#include "platform/Failure.h"

namespace tunelark {

// Gathers the file's first bytes as a reply that begins the file delivers them, and asks the
// caller's screen about them as soon as there are enough (kScreenBytes, or the whole of a
// shorter file), before they are written. Every reply that begins the file is judged anew; a
// reply cut short before it brought enough is judged once the next one (which goes on from the
// first missing byte) brings the rest.
class FirstBytesScreen final {
public:
    FirstBytesScreen(ReplyScreen screen, int64_t total);

    // Bytes at their file offset, from a reply with this Content-Type. The screen's refusal
    // when it refused them; nothing otherwise (no screen, or bytes past the first ones).
    [[nodiscard]] StepFailure Take(int64_t offset, std::string_view bytes,
                                   std::string_view contentType);

private:
    const ReplyScreen screen_;
    const int64_t total_;
    const size_t wanted_;

    std::mutex mutex_;
    std::string head_;  // the first bytes so far, from offset 0
    bool judged_ = false;
};

}  // namespace tunelark
