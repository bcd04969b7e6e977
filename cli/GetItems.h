#pragma once

#include <vector>

#include "catalog/Rows.h"
#include "cli/CatalogArguments.h"
#include "platform/ServiceConfig.h"

namespace tunelark::cli {

// `tunelark-cli get KEYWORD ITEMS` for more than one result: the picked rows of a search, as a
// batch through the download list (paced address requests, files complete already skipped, a
// playlist at the end). `rows` are what the search found, `picked` their 0-based indices in the
// list's order, `folder` a system path. The exit status: 0 only when every row was saved or was
// here already.
[[nodiscard]] int GetItems(const std::vector<FoundRow>& rows, const std::vector<size_t>& picked,
                           const CatalogArguments& arguments, const Text& folder,
                           const ServiceSettings& settings);

}  // namespace tunelark::cli
