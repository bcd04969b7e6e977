/*
 * Puts a resolved MV's qualities into the quality list, one row per quality, and marks the result
 * row as resolved.
 */
#include "catalog/MvCommands.h"

#include "catalog/Columns.h"
#include "catalog/RowStatus.h"

namespace tunelark {
void AppendQualities(RowList& qualities, const std::vector<MvQuality>& found, MvTagBook* book,
                     const MediaTags& mvTags) {
    for (const MvQuality& quality : found) {
        const int32_t row = qualities.Append(quality.label);
        qualities.SetCell(row, MvQualityColumn::kAddress, quality.address);
        // Tags are keyed by the new row's id, so they stay with the row whatever its position
        // later.
        if (book) book->Remember(qualities.RowId(row), mvTags);
    }
}

std::vector<MvQuality> ResolveMvRow(RowList& results, const TakenRow& row, RowList& qualities,
                                    const ServiceConfig& services, MvTagBook* book) {
    std::vector<MvQuality> found = ResolveMvAddresses(row.Cell(SongColumn::kPageLink), services);
    AppendQualities(qualities, found, book, ResultRowTags(row.cells));
    // The status is written even when `found` is empty, so the row reads as resolved either way.
    results.SetCellOfRow(row.id, SongColumn::kStatus, ResolvedText());
    return found;
}

}  // namespace tunelark
