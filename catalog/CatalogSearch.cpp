#include "catalog/CatalogSearch.h"

#include "catalog/MusicSearch.h"
#include "catalog/MvSearch.h"

namespace tunelark {

FoundRows FetchSearch(SearchMode mode, const Text& keyword, const ServiceConfig& services) {
    return mode == SearchMode::Mv ? FetchMvSearch(keyword, services)
                                  : FetchMusicSearch(keyword, services);
}

int32_t RunSearch(SearchMode mode, const Text& keyword, const SearchTicket& ticket,
                  const ServiceConfig& services, std::stop_token stop) {
    if (!ticket.IsCurrent() || stop.stop_requested()) return 0;
    const FoundRows rows = FetchSearch(mode, keyword, services);
    return rows && !stop.stop_requested() ? AppendFoundRows(ticket, *rows) : 0;
}

}  // namespace tunelark
