/*
 * Implements the catalogue's commands by taking the rows a command needs on the calling thread and
 * then handing any network work to `workers_` as a lambda that captures `this` and copies of the
 * taken rows and targets. Searches get their ticket from `session_` before the worker starts.
 * Single downloads report into the results or quality list's status column through the two
 * `RowProgress` writers. MV downloads reuse the origin that resolving recorded in `mvOrigins_`.
 * `DownloadRows` builds one `ResultBatch` whose per-row callbacks and events write status cells by
 * row id.
 */
#include "catalog/CatalogCommandSet.h"

#include "catalog/RowCommands.h"
#include "catalog/Rows.h"

namespace tunelark {

CatalogCommandSet::CatalogCommandSet(RowList& results, RowList& qualities, CatalogWindow& window,
                                     WorkerThreads& workers, DownloadQueue& downloads,
                                     std::function<ServiceConfig()> services)
    : results_(results),
      qualities_(qualities),
      window_(window),
      workers_(workers),
      services_(std::move(services)),
      session_(results),
      downloads_(downloads),
      songProgress_(results, SongColumn::kStatus),
      mvProgress_(qualities, MvQualityColumn::kStatus) {}

CatalogCommandSet::~CatalogCommandSet() {
    // Its jobs report into the progress writers above.
    downloads_.StopAll();
}

ServiceConfig CatalogCommandSet::CurrentServices() const {
    return services_();
}

void CatalogCommandSet::SearchMusic(const CommandInputs& inputs) {
    Search(SearchMode::Music, inputs.keyword);
}

void CatalogCommandSet::SearchMv(const CommandInputs& inputs) {
    Search(SearchMode::Mv, inputs.keyword);
}

void CatalogCommandSet::Search(SearchMode mode, const Text& keyword) {
    // The ticket is taken here on the calling thread, so searches are ordered by when the commands
    // ran, not by when their workers start.
    const SearchTicket ticket = session_.Begin();
    workers_.Start([this, mode, keyword, ticket](std::stop_token stop) {
        (void)RunSearch(mode, keyword, ticket, CurrentServices(), stop);
    });
}

void CatalogCommandSet::ListenToSelected() {
    const TakenRow row = TakeSelectedRow(results_, SongColumn::kCount);
    workers_.Start([this, row](std::stop_token stop) {
        // Checks stop again just before playing, so a stop requested while the address is being
        // fetched drops the playback.
        const auto play = [this, &stop, &row](const Text& address) {
            if (!stop.stop_requested()) window_.PlaySong(address, ResultRowTags(row.cells));
        };
        if (!stop.stop_requested())
            (void)tunelark::ListenOnline(results_, row, play, CurrentServices());
    });
}

void CatalogCommandSet::DownloadSong(const CommandInputs& inputs) {
    const TakenRow row = TakeSelectedRow(results_, SongColumn::kCount);
    // Passing `songProgress_` makes the download's reports land in the result row's status column.
    DownloadTarget target{inputs.folder, inputs.keyword, &downloads_, &songProgress_, {}};
    workers_.Start([this, row, target = std::move(target)](std::stop_token stop) {
        if (!stop.stop_requested())
            (void)StartSongDownload(results_, row, target, CurrentServices());
    });
}

void CatalogCommandSet::ResolveSelectedMv() {
    const TakenRow row = TakeSelectedRow(results_, SongColumn::kCount);
    workers_.Start([this, row](std::stop_token stop) {
        if (!stop.stop_requested())
            (void)ResolveMvRow(results_, row, qualities_, CurrentServices(), &mvOrigins_);
    });
}

void CatalogCommandSet::DownloadMv(const CommandInputs& inputs) {
    const TakenRow row = TakeSelectedRow(qualities_, MvQualityColumn::kCount);
    DownloadTarget target{inputs.folder, inputs.keyword, &downloads_, &mvProgress_, {}};
    // The origin is looked up and copied here on the calling thread, so the worker never reads
    // `mvOrigins_`.
    MvOrigin origin = mvOrigins_.Find(row.id);
    workers_.Start(
        [this, row, target = std::move(target), origin = std::move(origin)](std::stop_token stop) {
            if (!stop.stop_requested()) (void)StartMvDownload(qualities_, row, target, origin);
        });
}

void CatalogCommandSet::DownloadRows(const CommandInputs& inputs, SearchMode mode, RowChoice choice,
                                     const Text& quality, const BatchChoices& choices) {
    const std::vector<TakenRow> taken = choice == RowChoice::All
                                            ? TakeAllRows(results_, SongColumn::kCount)
                                            : TakeSelectedRows(results_, SongColumn::kCount);
    // An empty selection or an empty list starts no worker and no batch.
    if (taken.empty()) return;
    BatchRequest request{
        .mode = mode,
        .keyword = inputs.keyword,
        .folder = inputs.folder,
        .quality = quality,
        .resolveInterval = choices.resolveInterval,
        .resolvesAtOnce = choices.resolvesAtOnce,
        .playlist = choices.playlist,
        .services = CurrentServices(),
        .paths = choices.paths,
    };
    std::vector<BatchRow> rows;
    std::vector<uint64_t> rowIds;
    for (const TakenRow& row : taken) {
        // Every taken row shows Queued before the batch starts, even rows it will later skip.
        results_.SetCellOfRow(row.id, SongColumn::kStatus, Text(StateText(DownloadState::Queued)));
        ProgressCallback toRow = songProgress_.ForRowId(row.id);
        // As with one song: a failed download forgets the row's address, which may have expired.
        rows.push_back({row.cells, [this, toRow = std::move(toRow), id = row.id, mode](
                                       int32_t job, int32_t status, int64_t total, int64_t done) {
                            toRow(job, status, total, done);
                            if (status == kReportFailed && mode == SearchMode::Music)
                                results_.SetCellOfRow(id, SongColumn::kAddress, "");
                        }});
        rowIds.push_back(row.id);
    }
    // `rows` and `rowIds` were filled in the same order as `taken`, so the batch's row index i
    // names `rowIds[i]` in RowEvents.
    auto batch = ResultBatch::Make(downloads_, std::move(request), std::move(rows),
                                   RowEvents(std::move(rowIds)));
    workers_.Start([batch = std::move(batch)](std::stop_token stop) { batch->Run(stop); });
}

BatchEvents CatalogCommandSet::RowEvents(std::vector<uint64_t> rowIds) {
    // One shared copy of the ids serves all three callbacks; `row` is the position in the batch,
    // not a list row number.
    const auto ids = std::make_shared<const std::vector<uint64_t>>(std::move(rowIds));
    const auto say = [this, ids](size_t row, std::string_view text) {
        results_.SetCellOfRow((*ids)[row], SongColumn::kStatus, Text(text));
    };
    BatchEvents events;
    events.skipped = [say](size_t row, const std::filesystem::path&) { say(row, kSkippedText); };
    events.failed = [say](size_t row, const std::string&) { say(row, kDownloadFailedText); };
    events.slowed = [say](size_t row, std::chrono::milliseconds, const std::string&) {
        say(row, kSlowedText);
    };
    return events;
}

void CatalogCommandSet::PreviewMv() {
    const TakenRow row = TakeSelectedRow(qualities_, MvQualityColumn::kCount);
    // Plays on the calling thread with the tags recorded when that quality row's MV was resolved,
    // then switches to the MV page.
    window_.PlayMv(row.Cell(MvQualityColumn::kAddress), mvOrigins_.Find(row.id).tags);
    window_.ShowMvPage();
}

void CatalogCommandSet::CopyMvAddress() {
    window_.SetClipboard(SelectedQualityAddress());
}

void CatalogCommandSet::FullScreen() {
    window_.MvFullScreen();
}

Text CatalogCommandSet::SelectedQualityAddress() const {
    // Reads whichever quality row is selected at the moment of the call.
    return qualities_.Cell(qualities_.SelectedRow(), MvQualityColumn::kAddress);
}

}  // namespace tunelark
