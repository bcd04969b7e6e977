#pragma once

#include <functional>

#include "catalog/SavedFileCheck.h"
#include "platform/ServiceConfig.h"
#include "tags/MediaTags.h"
#include "transfers/DownloadQueue.h"

namespace tunelark {

// What the download list's queue needs of the catalogue: a fresh address for a song (its page
// link resolved again) or an MV (its page link resolved again, in the same quality); the
// refusal of a reply that is a web page rather than media, as soon as its first bytes arrive;
// and, on a saved song's or MV's complete file, the check, the naming after its real container
// and the tags (when `tags`), whose outcome goes to `saved` when given (on the job's thread).
// Every request goes through the services' proxy; drive-letter targets live where `paths` says.
[[nodiscard]] DownloadHooks CatalogDownloadHooks(ServiceConfig services, bool tags, PathMap paths,
                                                 std::function<void(const SavedFile&)> saved = {});

// What a download takes from the settings.
struct DownloadChoices {
    ServiceConfig services;
    bool tags = true;
    PathMap paths;
};

// As above, with the choices asked for each time a download needs them: the window hands in a
// read of the settings in use, so that a saved change reaches the next download.
[[nodiscard]] DownloadHooks CatalogDownloadHooks(std::function<DownloadChoices()> choices,
                                                 std::function<void(const SavedFile&)> saved = {});

// A result row's download as the list keeps it: its page link (for fresh addresses), artist
// and title (for tags), address and file.
[[nodiscard]] DownloadEntry RowDownloadEntry(DownloadKind kind, const Text& pageLink,
                                             const MediaTags& tags, Text address, Text path);

}  // namespace tunelark
