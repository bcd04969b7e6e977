#include "catalog/RowCommands.h"

#include "catalog/CatalogFileNames.h"
#include "catalog/MediaAddresses.h"
#include "catalog/RowStatus.h"
#include "catalog/RowTags.h"
#include "catalog/Rows.h"

namespace tunelark {
namespace {

// The row's own progress, the observer, and `onFailure` for a failed job.
ProgressCallback RowCallback(const TakenRow& row, const DownloadTarget& target,
                             std::function<void()> onFailure) {
    ProgressCallback toRow = target.progress ? target.progress->ForRowId(row.id) : nullptr;
    return [toRow = std::move(toRow), observer = target.observer, onFailure = std::move(onFailure)](
               int32_t job, int32_t status, int64_t total, int64_t done) {
        if (toRow) toRow(job, status, total, done);
        if (status == kReportFailed && onFailure) onFailure();
        if (observer) observer(job, status, total, done);
    };
}

// Tags the complete file before it takes its name. What the tagging finds changes nothing
// for the download: a file that cannot be tagged is saved as it came.
BeforeCommit Tagging(const MediaTags& tags) {
    if (tags.Empty()) return {};
    return [tags](const std::filesystem::path& file) { (void)WriteMissingTags(file, tags); };
}

int32_t Start(RowList& list, const TakenRow& row, int32_t statusColumn, const Text& address,
              Text path, const DownloadTarget& target, const std::function<void()>& onFailure,
              const MediaTags& tags) {
    int32_t job = -1;
    if (target.downloader && !target.folder.empty() && !address.empty()) {
        job = target.downloader->Start(address, path, 1, RowCallback(row, target, onFailure), 1,
                                       Tagging(tags),
                                       {.continueKept = true, .freshAddress = target.freshAddress});
    }
    if (job < 0) {
        list.SetCellOfRow(row.id, statusColumn, Text(kDownloadFailedText));
        if (onFailure) onFailure();
    }
    return job;
}

}  // namespace

Text SongAddressOfRow(RowList& results, const TakenRow& row, const ServiceConfig& services) {
    const Text& cached = row.Cell(SongColumn::kAddress);
    if (!cached.empty()) return cached;
    Text address = ResolveSongAddress(row.Cell(SongColumn::kPageLink), services);
    results.SetCellOfRow(row.id, SongColumn::kAddress, address);
    return address;
}

bool ListenOnline(RowList& results, const TakenRow& row,
                  const std::function<void(const Text&)>& play, const ServiceConfig& services) {
    const Text address = SongAddressOfRow(results, row, services);
    if (address.empty()) {
        results.SetCellOfRow(row.id, SongColumn::kStatus, Text(kResolveFailedText));
        return false;
    }
    results.SetCellOfRow(row.id, SongColumn::kStatus, Text(kPlayingText));
    play(address);
    return true;
}

void AppendQualities(RowList& qualities, const std::vector<MvQuality>& found, MvTagBook* book,
                     const MediaTags& mvTags, const Text& pageLink) {
    for (const MvQuality& quality : found) {
        const int32_t row = qualities.Append(quality.label);
        qualities.SetCell(row, MvQualityColumn::kAddress, quality.address);
        if (book) book->Remember(qualities.RowId(row), mvTags, pageLink);
    }
}

std::vector<MvQuality> ResolveMvRow(RowList& results, const TakenRow& row, RowList& qualities,
                                    const ServiceConfig& services, MvTagBook* book) {
    std::vector<MvQuality> found = ResolveMvAddresses(row.Cell(SongColumn::kPageLink), services);
    AppendQualities(qualities, found, book, ResultRowTags(row.cells),
                    row.Cell(SongColumn::kPageLink));
    results.SetCellOfRow(row.id, SongColumn::kStatus, Text(kResolvedText));
    return found;
}

int32_t StartSongDownload(RowList& results, const TakenRow& row, const DownloadTarget& target,
                          const ServiceConfig& services) {
    const Text address = SongAddressOfRow(results, row, services);
    const Text path = SongFilePath(target.folder, row.Cell(SongColumn::kArtist), target.keyword);
    const auto forgetAddress = [&results, rowId = row.id] {
        results.SetCellOfRow(rowId, SongColumn::kAddress, "");
    };
    DownloadTarget withFresh = target;
    if (!withFresh.freshAddress) {
        withFresh.freshAddress = [link = row.Cell(SongColumn::kPageLink), services] {
            return ResolveSongAddress(link, services);
        };
    }
    return Start(results, row, SongColumn::kStatus, address, path, withFresh, forgetAddress,
                 ResultRowTags(row.cells));
}

int32_t StartMvDownload(RowList& qualities, const TakenRow& row, const DownloadTarget& target,
                        const MediaTags& mvTags) {
    const Text path = MvFilePath(target.folder, row.Cell(MvQualityColumn::kLabel), target.keyword);
    return Start(qualities, row, MvQualityColumn::kStatus, row.Cell(MvQualityColumn::kAddress),
                 path, target, {}, mvTags);
}

}  // namespace tunelark
