/*
 * Builds the DownloadHooks that link the download queue to the catalogue. Every hook calls
 * `choices` when it runs, so settings are read at use time rather than captured once. freshAddress
 * resolves a song or MV page link again, and screenReply is ScreenMediaReply. beforeCommit checks
 * the saved file for songs and MVs and reports the outcome to `saved`.
 */
#include "catalog/ListHooks.h"

#include "catalog/MediaAddresses.h"

namespace tunelark {

DownloadHooks CatalogDownloadHooks(ServiceConfig services, bool tags, PathMap paths,
                                   std::function<void(const SavedFile&)> saved) {
    // The fixed choices are captured by value and returned as a copy on each call.
    return CatalogDownloadHooks([choices = DownloadChoices{std::move(services), tags,
                                                           std::move(paths)}] { return choices; },
                                std::move(saved));
}

DownloadHooks CatalogDownloadHooks(std::function<DownloadChoices()> choices,
                                   std::function<void(const SavedFile&)> saved) {
    DownloadHooks hooks;
    hooks.proxy = [choices] { return choices().services.proxy; };
    hooks.paths = [choices] { return choices().paths; };
    // An empty page link, or a kind that is neither Song nor Mv, gives an empty address without
    // making a request.
    hooks.freshAddress = [choices](const DownloadEntry& entry) -> Text {
        if (entry.pageLink.empty()) return {};
        const ServiceConfig current = choices().services;
        if (entry.kind == DownloadKind::Song) return ResolveSongAddress(entry.pageLink, current);
        if (entry.kind != DownloadKind::Mv) return {};
        // The MV is resolved again and the same quality label is picked. The result is empty if
        // the service no longer offers that label.
        return MvAddressOfLabel(entry.pageLink, entry.quality, current);
    };
    hooks.screenReply = ScreenMediaReply;
    // A plain address is saved as it came, as curl saves it; a song or an MV only once its
    // bytes are checked as media.
    hooks.beforeCommit = [saved, choices](const DownloadEntry& entry,
                                          const std::filesystem::path& file, std::stop_token stop,
                                          CheckedFile& found) -> CommitStep {
        if (entry.kind == DownloadKind::Address) return {};
        SavedFile said;
        said.target = entry.target;
        // The tag setting is read at commit time, so a change saved while the download ran still
        // applies.
        CommitStep step = CheckSavedFile(entry, file, std::move(stop), choices().tags, found, said);
        if (saved) saved(said);
        return step;
    };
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
