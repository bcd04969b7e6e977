/*
 * Plays a catalogue row's song online. It resolves the media address from the row's page link and
 * caches it in the row's address cell, so later plays skip resolving. The row's status cell then
 * shows whether playing began or resolving failed.
 */
#include "catalog/SongCommands.h"

#include "catalog/Columns.h"
#include "catalog/RowStatus.h"
#include "catalog/SongAddress.h"

namespace tunelark {
Text SongAddressOfRow(RowList& results, const TakenRow& row, const ServiceConfig& services) {
    const Text& cached = row.Cell(SongColumn::kAddress);
    if (!cached.empty()) return cached;
    Text address = ResolveSongAddress(row.Cell(SongColumn::kPageLink), services);
    // An empty result is stored too, but the cache check above needs a non-empty cell, so the next
    // call resolves again.
    results.SetCellOfRow(row.id, SongColumn::kAddress, address);
    return address;
}

bool ListenOnline(RowList& results, const TakenRow& row,
                  const std::function<void(const Text&)>& play, const ServiceConfig& services) {
    const Text address = SongAddressOfRow(results, row, services);
    if (address.empty()) {
        results.SetCellOfRow(row.id, SongColumn::kStatus, ResolveFailedText());
        return false;
    }
    results.SetCellOfRow(row.id, SongColumn::kStatus, PlayingText());
    play(address);
    return true;
}

}  // namespace tunelark
