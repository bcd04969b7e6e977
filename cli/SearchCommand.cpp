// tunelark-cli search [--mv] KEYWORD
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/Rows.h"
#include "cli/CatalogArguments.h"
#include "cli/Commands.h"
#include "text/CodePage.h"

namespace tunelark::cli {
namespace {

// The row as the result list holds it: every column, the ones a search leaves empty too.
void PrintRow(const FoundRow& row) {
    std::string line;
    // Always prints SongColumn::kCount fields, leaving missing trailing ones empty; a row of three
    // values with five columns would end in two extra tabs.
    for (int32_t column = 0; column < SongColumn::kCount; ++column) {
        if (column > 0) line += '\t';
        if (static_cast<size_t>(column) < row.size()) line += TerminalField(row[column]);
    }
    std::printf("%s\n", line.c_str());
}

}  // namespace

int RunCatalogSearch(const std::vector<std::string>& arguments) {
    const auto parsed = ParseCatalogArguments(arguments);
    // --mv is the only option allowed; a quality or a folder makes it a usage error.
    if (!parsed || parsed->words.size() != 1 || parsed->quality || parsed->folder) {
        std::fprintf(stderr, "usage: tunelark-cli search [--mv] KEYWORD\n");
        return kExitUsage;
    }
    const std::string& keyword = parsed->words[0];
    const ServiceConfig services = Services();
    const auto fetched =
        FetchSearch(parsed->mv ? SearchMode::Mv : SearchMode::Music, Utf8ToGbk(keyword), services);
    // An unreachable service is reported with the base address of the mode that was searched.
    if (const auto* unreachable = std::get_if<Failure>(&fetched)) {
        return ReportUnreachable(parsed->mv ? services.mvBase : services.musicBase,
                                 unreachable->reason);
    }
    const FoundRows& rows = std::get<FoundRows>(fetched);
    // A null result means the reply was refused as a whole, which differs from a reply with no
    // hits.
    if (!rows) {
        std::fprintf(stderr,
                     "tunelark-cli: the reply for \"%s\" was refused: more than %zu results, cut "
                     "short, or too slow to read whole\n",
                     keyword.c_str(), kMaxFoundRows);
        return kExitFailed;
    }
    // No hits counts as a failure exit, not as success with empty output.
    if (rows->empty()) {
        std::fprintf(stderr, "tunelark-cli: no hits for \"%s\"\n", keyword.c_str());
        return kExitFailed;
    }
    for (const FoundRow& row : *rows) PrintRow(row);
    return kExitOk;
}

}  // namespace tunelark::cli
