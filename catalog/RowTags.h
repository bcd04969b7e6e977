#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "tags/MediaTags.h"
#include "text/Text.h"

namespace tunelark {

// The tags a result row gives the file saved from it: its artist (for an MV, the singer) and
// its title cell.
[[nodiscard]] MediaTags ResultRowTags(const std::vector<Text>& cells);

// The tags of the MV each quality row was resolved from, by the quality row's identity: the
// quality list shows only label, address and status, but the MV's file is tagged with its
// singer and title. Callable from any thread.
class MvTagBook final {
public:
    void Remember(uint64_t qualityRowId, const MediaTags& tags, const Text& pageLink = {});
    // Empty tags for a row it does not know.
    [[nodiscard]] MediaTags Find(uint64_t qualityRowId) const;
    // The MV's page link, from which a fresh address of the row's quality is resolved when the
    // one in the row has expired; "" for a row it does not know.
    [[nodiscard]] Text FindPageLink(uint64_t qualityRowId) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<uint64_t, MediaTags> tags_;
    std::unordered_map<uint64_t, Text> pageLinks_;
};

}  // namespace tunelark
