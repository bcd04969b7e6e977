#include "download/FirstBytesScreen.h"

#include <algorithm>

namespace tunelark {

FirstBytesScreen::FirstBytesScreen(ReplyScreen screen, int64_t total)
    : screen_(std::move(screen)),
      total_(total),
      wanted_(static_cast<size_t>(std::clamp<int64_t>(total, 0, kScreenBytes))) {}

StepFailure FirstBytesScreen::Take(int64_t offset, std::string_view bytes,
                                   std::string_view contentType) {
    // Most deliveries lie past the first bytes: they cost this one comparison.
    if (!screen_ || offset < 0 || offset >= static_cast<int64_t>(wanted_) || bytes.empty()) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    if (offset == 0) {
        // A reply that begins the file (again): its bytes are the ones to judge.
        head_.clear();
        judged_ = false;
    }
    if (judged_ || static_cast<size_t>(offset) != head_.size()) return std::nullopt;
    head_.append(bytes.substr(0, wanted_ - head_.size()));
    if (head_.size() < wanted_) return std::nullopt;
    judged_ = true;
    return screen_(contentType, head_, total_);
}

}  // namespace tunelark
