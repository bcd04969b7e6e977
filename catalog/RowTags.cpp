/*
 * Builds a file's tags from a result row's cells, and keeps under a lock the origin of each MV
 * quality row, keyed by that row's identity.
 */
#include "catalog/RowTags.h"

#include "catalog/Rows.h"

namespace tunelark {

MediaTags ResultRowTags(const std::vector<Text>& cells) {
    const auto cell = [&cells](int32_t column) {
        // A row too short for the artist or title column gives an empty text there instead of
        // reading past its end.
        return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)]
                                                          : Text();
    };
    return {cell(SongColumn::kArtist), cell(SongColumn::kTitle)};
}

void MvOriginBook::Remember(uint64_t qualityRowId, const MvOrigin& origin) {
    // Id 0 means no row, and an origin with neither tags nor link would equal Find's empty answer,
    // so neither is stored; a repeated id overwrites.
    if (qualityRowId == 0 || (origin.tags.Empty() && origin.pageLink.empty())) return;
    std::lock_guard lock(mutex_);
    origins_[qualityRowId] = origin;
}

MvOrigin MvOriginBook::Find(uint64_t qualityRowId) const {
    std::lock_guard lock(mutex_);
    const auto found = origins_.find(qualityRowId);
    return found == origins_.end() ? MvOrigin{} : found->second;
}

}  // namespace tunelark
