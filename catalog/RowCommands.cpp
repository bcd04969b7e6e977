/*
 * Carries out the row commands on a row taken earlier: each reads the taken cells, resolves or
 * reuses an address, and writes its outcome back to the list row by its identity. Song and MV
 * downloads both go through Start, which marks the row queued, adds the entry to the queue with a
 * callback built by RowCallback, and writes the failure text when nothing could be listed. A song
 * download passes a callback that empties the row's address cell. It runs both when listing fails
 * and when a later report says the job failed, so the next attempt resolves a fresh address.
 */
#include "catalog/RowCommands.h"

#include "catalog/CatalogFileNames.h"
#include "catalog/ListHooks.h"
#include "catalog/MediaAddresses.h"
#include "catalog/RowStatus.h"
#include "catalog/RowTags.h"
#include "catalog/Rows.h"

namespace tunelark {
namespace {

// The row's own progress, the observer, and `onFailure` for a failed job.
ProgressCallback RowCallback(const TakenRow& row, const DownloadTarget& target,
                             std::function<void()> onFailure) {
    // Bound by row identity, so reports reach the row the command took; with no RowProgress the
    // row's own cell hears nothing.
    ProgressCallback toRow = target.progress ? target.progress->ForRowId(row.id) : nullptr;
    return [toRow = std::move(toRow), observer = target.observer, onFailure = std::move(onFailure)](
               int32_t job, int32_t status, int64_t total, int64_t done) {
        // The row is written before onFailure runs, so a failed report first sets the status text
        // and then clears the address; the observer hears every report last.
        if (toRow) toRow(job, status, total, done);
        if (status == kReportFailed && onFailure) onFailure();
        if (observer) observer(job, status, total, done);
    };
}

// Lists the download with the row's callback; -1 (and the row told) when nothing was listed.
int64_t Start(RowList& list, const TakenRow& row, int32_t statusColumn, DownloadEntry entry,
              const DownloadTarget& target, const std::function<void()>& onFailure) {
    int64_t id = 0;
    // The id stays 0, which counts as nothing listed, when there is no queue, no folder or no
    // address; an empty address is what a failed resolve leaves.
    if (target.queue && !target.folder.empty() && !entry.address.empty()) {
        // Written before Add, so a report that the queue sends at once lands after this text
        // instead of being overwritten by it.
        list.SetCellOfRow(row.id, statusColumn, Text(StateText(DownloadState::Queued)));
        const OrFailure<int64_t> added =
            target.queue->Add(std::move(entry), RowCallback(row, target, onFailure));
        // A failure from Add leaves the id at 0; any id not above zero takes the failure path
        // below.
        if (const auto* listed = std::get_if<int64_t>(&added)) id = *listed;
    }
    if (id <= 0) {
        list.SetCellOfRow(row.id, statusColumn, Text(kDownloadFailedText));
        if (onFailure) onFailure();
        return -1;
    }
    return id;
}

}  // namespace

Text SongAddressOfRow(RowList& results, const TakenRow& row, const ServiceConfig& services) {
    // A cached address is used as is; StartSongDownload's failure callback empties this cell so a
    // stale one is not reused.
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

void AppendQualities(RowList& qualities, const std::vector<MvQuality>& found, MvOriginBook* book,
                     const MvOrigin& mv) {
    // Append gives the new row's index; the book is keyed by the row's identity from RowId, not by
    // that index.
    for (const MvQuality& quality : found) {
        const int32_t row = qualities.Append(quality.label);
        qualities.SetCell(row, MvQualityColumn::kAddress, quality.address);
        if (book) book->Remember(qualities.RowId(row), mv);
    }
}

std::vector<MvQuality> ResolveMvRow(RowList& results, const TakenRow& row, RowList& qualities,
                                    const ServiceConfig& services, MvOriginBook* book) {
    std::vector<MvQuality> found = ResolveMvAddresses(row.Cell(SongColumn::kPageLink), services);
    AppendQualities(qualities, found, book,
                    {row.Cell(SongColumn::kPageLink), ResultRowTags(row.cells)});
    // Written whether or not any quality was found; an empty result simply appends no rows.
    results.SetCellOfRow(row.id, SongColumn::kStatus, Text(kResolvedText));
    return found;
}

int64_t StartSongDownload(RowList& results, const TakenRow& row, const DownloadTarget& target,
                          const ServiceConfig& services) {
    const Text address = SongAddressOfRow(results, row, services);
    const Text path = SongFilePath(target.folder, row.Cell(SongColumn::kArtist), target.keyword);
    // Captures the list by reference and may run later on the queue's thread, so the list must
    // outlive the download.
    const auto forgetAddress = [&results, rowId = row.id] {
        results.SetCellOfRow(rowId, SongColumn::kAddress, "");
    };
    return Start(results, row, SongColumn::kStatus,
                 RowDownloadEntry(DownloadKind::Song, row.Cell(SongColumn::kPageLink),
                                  ResultRowTags(row.cells), address, path),
                 target, forgetAddress);
}

int64_t StartMvDownload(RowList& qualities, const TakenRow& row, const DownloadTarget& target,
                        const MvOrigin& mv) {
    const Text& label = row.Cell(MvQualityColumn::kLabel);
    DownloadEntry entry = RowDownloadEntry(DownloadKind::Mv, mv.pageLink, mv.tags,
                                           row.Cell(MvQualityColumn::kAddress),
                                           MvFilePath(target.folder, label, target.keyword));
    // Kept on the entry so the check of the saved file can compare this label with the video's
    // real height.
    entry.quality = label;
    // No failure callback: a quality row's address is not emptied when its download fails.
    return Start(qualities, row, MvQualityColumn::kStatus, std::move(entry), target, {});
}

}  // namespace tunelark
