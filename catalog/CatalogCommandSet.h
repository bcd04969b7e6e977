#pragma once

#include <functional>

#include "catalog/CatalogCommands.h"
#include "catalog/CatalogSearch.h"
#include "catalog/ResultBatch.h"
#include "catalog/RowStatus.h"
#include "catalog/RowTags.h"
#include "catalog/SearchSession.h"
#include "platform/RowList.h"
#include "platform/ServiceConfig.h"
#include "platform/WorkerThreads.h"
#include "transfers/DownloadQueue.h"

namespace tunelark {

// The catalogue's commands over the two lists, the window and the worker threads, with the
// process's download queue, where its downloads wait their turn. Every command that waits on
// the network runs on `workers`; the quick ones on the calling (GUI) thread. Workers refer to
// this object: stop and join them before it goes. When it goes it stops the queue (whose jobs
// report into its rows), which leaves them in the list for the next start; the lists may go
// afterwards.
class CatalogCommandSet final : public CatalogCommands {
public:
    CatalogCommandSet(RowList& results, RowList& qualities, CatalogWindow& window,
                      WorkerThreads& workers, DownloadQueue& downloads,
                      std::function<ServiceConfig()> services);
    ~CatalogCommandSet() override;
    CatalogCommandSet(const CatalogCommandSet&) = delete;
    CatalogCommandSet& operator=(const CatalogCommandSet&) = delete;

    // Each search first empties the result list and supersedes the searches still running.
    void SearchMusic(const CommandInputs& inputs) override;
    void SearchMv(const CommandInputs& inputs) override;
    void ListenToSelected() override;
    void DownloadSong(const CommandInputs& inputs) override;
    void ResolveSelectedMv() override;
    void DownloadMv(const CommandInputs& inputs) override;
    void DownloadRows(const CommandInputs& inputs, SearchMode mode, RowChoice rows,
                      const Text& quality, const BatchChoices& choices) override;
    void PreviewMv() override;
    void CopyMvAddress() override;
    void FullScreen() override;

private:
    void Search(SearchMode mode, const Text& keyword);
    // What a batch tells the rows it took: skipped, failed, waiting for a slower service.
    [[nodiscard]] BatchEvents RowEvents(std::vector<uint64_t> rowIds);
    [[nodiscard]] Text SelectedQualityAddress() const;
    // The services from the function given at construction, asked as each command starts (the
    // window's reads the settings in use, so that a saved change applies to the next command).
    [[nodiscard]] ServiceConfig CurrentServices() const;

    RowList& results_;
    RowList& qualities_;
    CatalogWindow& window_;
    WorkerThreads& workers_;
    const std::function<ServiceConfig()> services_;
    SearchSession session_;
    DownloadQueue& downloads_;
    RowProgress songProgress_;
    RowProgress mvProgress_;
    MvOriginBook mvOrigins_;  // the page link, singer and title of each quality row's MV
};

}  // namespace tunelark
