#include "catalog/RowTags.h"

#include "catalog/Rows.h"

namespace tunelark {

MediaTags ResultRowTags(const std::vector<Text>& cells) {
    const auto cell = [&cells](int32_t column) {
        return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)]
                                                          : Text();
    };
    return {cell(SongColumn::kArtist), cell(SongColumn::kTitle)};
}

void MvTagBook::Remember(uint64_t qualityRowId, const MediaTags& tags, const Text& pageLink) {
    if (qualityRowId == 0) return;
    std::lock_guard lock(mutex_);
    if (!tags.Empty()) tags_[qualityRowId] = tags;
    if (!pageLink.empty()) pageLinks_[qualityRowId] = pageLink;
}

Text MvTagBook::FindPageLink(uint64_t qualityRowId) const {
    std::lock_guard lock(mutex_);
    const auto found = pageLinks_.find(qualityRowId);
    return found == pageLinks_.end() ? Text() : found->second;
}

MediaTags MvTagBook::Find(uint64_t qualityRowId) const {
    std::lock_guard lock(mutex_);
    const auto found = tags_.find(qualityRowId);
    return found == tags_.end() ? MediaTags{} : found->second;
}

}  // namespace tunelark
