#include "catalog/CatalogCommandSet.h"

#include "catalog/RowCommands.h"
#include "catalog/Rows.h"

namespace tunelark {

CatalogCommandSet::CatalogCommandSet(RowList& results, RowList& qualities, CatalogWindow& window,
                                     WorkerThreads& workers, const ServiceConfig& services,
                                     const DownloadSettings& downloads)
    : results_(results),
      qualities_(qualities),
      window_(window),
      workers_(workers),
      services_(services),
      session_(results),
      songProgress_(results, SongColumn::kStatus),
      mvProgress_(qualities, MvQualityColumn::kStatus),
      downloader_(downloads) {}

void CatalogCommandSet::SearchMusic(const CommandInputs& inputs) {
    Search(SearchMode::Music, inputs.keyword);
}

void CatalogCommandSet::SearchMv(const CommandInputs& inputs) {
    Search(SearchMode::Mv, inputs.keyword);
}

void CatalogCommandSet::Search(SearchMode mode, const Text& keyword) {
    const SearchTicket ticket = session_.Begin();
    workers_.Start([this, mode, keyword, ticket](std::stop_token stop) {
        (void)RunSearch(mode, keyword, ticket, services_, stop);
    });
}

void CatalogCommandSet::ListenOnline() {
    const TakenRow row = TakeSelectedRow(results_, SongColumn::kCount);
    workers_.Start([this, row](std::stop_token stop) {
        const auto play = [this, &stop](const Text& address) {
            if (!stop.stop_requested()) window_.PlaySong(address);
        };
        if (!stop.stop_requested()) (void)tunelark::ListenOnline(results_, row, play, services_);
    });
}

void CatalogCommandSet::DownloadSong(const CommandInputs& inputs) {
    const TakenRow row = TakeSelectedRow(results_, SongColumn::kCount);
    DownloadTarget target{inputs.folder, inputs.keyword, &downloader_, &songProgress_, {}, {}};
    workers_.Start([this, row, target = std::move(target)](std::stop_token stop) {
        if (!stop.stop_requested()) (void)StartSongDownload(results_, row, target, services_);
    });
}

void CatalogCommandSet::ResolveMvAddresses() {
    const TakenRow row = TakeSelectedRow(results_, SongColumn::kCount);
    workers_.Start([this, row](std::stop_token stop) {
        if (!stop.stop_requested())
            (void)ResolveMvRow(results_, row, qualities_, services_, &mvTags_);
    });
}

void CatalogCommandSet::DownloadMv(const CommandInputs& inputs) {
    const TakenRow row = TakeSelectedRow(qualities_, MvQualityColumn::kCount);
    DownloadTarget target{inputs.folder, inputs.keyword, &downloader_, &mvProgress_, {}, {}};
    MediaTags tags = mvTags_.Find(row.id);
    // An expired address is resolved anew from the MV's page, for the same quality.
    if (Text link = mvTags_.FindPageLink(row.id); !link.empty()) {
        target.freshAddress = [link = std::move(link), label = row.Cell(MvQualityColumn::kLabel),
                               services = services_] {
            return MvAddressOfLabel(link, label, services);
        };
    }
    // The downloader's start probes the address: a network wait, so not on the GUI thread.
    workers_.Start(
        [this, row, target = std::move(target), tags = std::move(tags)](std::stop_token stop) {
            if (!stop.stop_requested()) (void)StartMvDownload(qualities_, row, target, tags);
        });
}

void CatalogCommandSet::PreviewMv() {
    window_.PlayMv(SelectedQualityAddress());
    window_.ShowMvPage();
}

void CatalogCommandSet::CopyMvAddress() {
    window_.SetClipboard(SelectedQualityAddress());
}

void CatalogCommandSet::FullScreen() {
    window_.MvFullScreen();
}

Text CatalogCommandSet::SelectedQualityAddress() const {
    return qualities_.Cell(qualities_.SelectedRow(), MvQualityColumn::kAddress);
}

}  // namespace tunelark
