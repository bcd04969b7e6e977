#include "app/WindowParts.h"

#include "catalog/CatalogCommandSet.h"

namespace tunelark {

bool ProcessState::Shutdown(std::chrono::milliseconds limit) {
    if (!workers.StopAndJoin(limit)) return false;
    mvPlayer.Close();
    songPlayer.Close();
    return true;
}

WindowParts::WindowParts(Ui& ui)
    : window_(state_.results, state_.qualities),
      services_(window_, state_, ui),
      folders_(ui),
      catalog_(std::make_unique<CatalogCommandSet>(state_.results, state_.qualities, services_,
                                                   state_.workers, std::nullopt, DownloadSettings{},
                                                   &downloads_)),
      commands_(window_, ui, *catalog_) {}

}  // namespace tunelark
