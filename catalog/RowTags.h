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

// Where an MV's quality row came from: the MV's page link (resolved again for a fresh address)
// and its singer and title (the file's tags).
struct MvOrigin {
    Text pageLink;
    MediaTags tags;
};

// The origin of each quality row, by the quality row's identity: the quality list shows only
// label, address and status. Callable from any thread.
class MvOriginBook final {
public:
    void Remember(uint64_t qualityRowId, const MvOrigin& origin);
    // An empty origin for a row it does not know.
    [[nodiscard]] MvOrigin Find(uint64_t qualityRowId) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<uint64_t, MvOrigin> origins_;
};

}  // namespace tunelark
