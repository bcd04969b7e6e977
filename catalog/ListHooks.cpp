#include "catalog/ListHooks.h"

#include "catalog/MediaAddresses.h"
#include "tags/MediaTags.h"

namespace tunelark {

DownloadHooks CatalogDownloadHooks(std::optional<ServiceConfig> services, std::optional<bool> tags,
                                   std::function<void(const TagResult&)> tagged) {
    DownloadHooks hooks;
    hooks.freshAddress = [services](const DownloadEntry& entry) -> Text {
        if (entry.pageLink.empty()) return {};
        const ServiceConfig current = services ? *services : Services();
        if (entry.kind == DownloadKind::Song) return ResolveSongAddress(entry.pageLink, current);
        if (entry.kind != DownloadKind::Mv) return {};
        return MvAddressOfLabel(entry.pageLink, entry.quality, current);
    };
    if (tags.value_or(true)) {
        hooks.beforeCommit = [tagged, tags](const DownloadEntry& entry) -> BeforeCommit {
            const MediaTags found{entry.artist, entry.title};
            if (entry.kind == DownloadKind::Address || found.Empty()) return {};
            if (!tags && !Settings().tags) return {};
            // What the tagging finds changes nothing for the download: a file that cannot be
            // tagged is saved as it came.
            return [found, tagged](const std::filesystem::path& file) {
                const TagResult result = WriteMissingTags(file, found);
                if (tagged) tagged(result);
            };
        };
    }
    return hooks;
}

DownloadEntry RowDownloadEntry(DownloadKind kind, const Text& pageLink, const MediaTags& tags,
                               Text address, Text path) {
    DownloadEntry entry;
    entry.kind = kind;
    entry.pageLink = pageLink;
    entry.artist = tags.artist;
    entry.title = tags.title;
    entry.address = std::move(address);
    entry.target = std::move(path);
    return entry;
}

}  // namespace tunelark
