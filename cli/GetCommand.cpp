// tunelark-cli get [--mv] KEYWORD ITEMS [--quality LABEL] [--dir DIR] [--no-tags]
//                  [--no-continue] [--no-playlist]
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogFileNames.h"
#include "catalog/CatalogSearch.h"
#include "catalog/ListHooks.h"
#include "catalog/MediaAddresses.h"
#include "catalog/RowTags.h"
#include "catalog/Rows.h"
#include "catalog/SavedFileCheck.h"
#include "cli/CatalogArguments.h"
#include "cli/Commands.h"
#include "cli/DownloadToFile.h"
#include "cli/GetItems.h"
#include "cli/ItemRanges.h"
#include "media/MediaFormat.h"
#include "platform/ServiceConfig.h"
#include "tags/MediaTags.h"
#include "text/CodePage.h"

namespace tunelark::cli {
namespace {

// The upper bound for ParseCount and ParseItemRanges, so a result number or range end above it is
// a usage error raised before any search.
constexpr int32_t kMostResults = 999'999;

// The window's default download folder, "D:\音乐下载地址".
constexpr const char* kDefaultFolder = "D:\\\xD2\xF4\xC0\xD6\xCF\xC2\xD4\xD8\xB5\xD8\xD6\xB7";

// Prints with the program prefix on stderr and returns kExitFailed, so callers can write `return
// Fail(...)`. EnsureFolder, ChooseQuality and MvDownload call it only for the printing.
int Fail(const std::string& message) {
    std::fprintf(stderr, "tunelark-cli: %s\n", message.c_str());
    return kExitFailed;
}

// Makes `folder` when it is missing, as `wget -P` does, and says so; false (with the reason
// printed) when it is missing and cannot be made.
bool EnsureFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // The error_code overloads keep a missing or unreadable folder from throwing; an existing
    // folder returns at once, without a message.
    if (std::filesystem::is_directory(folder, error)) return true;
    std::filesystem::create_directories(folder, error);
    // The folder is checked again after creation because a file of that name can leave no folder
    // without an error being set; that case gets its own reason.
    if (error || !std::filesystem::is_directory(folder)) {
        Fail("cannot make the folder " + folder.string() + ": " +
             (error ? error.message() : "a file of that name is in the way"));
        return false;
    }
    std::fprintf(stderr, "made the folder %s\n", folder.c_str());
    return true;
}

// The folder as a system text: --dir as given, else the window's default; either is made when
// missing.
std::optional<Text> Folder(const std::optional<std::string>& given, const PathMap& paths) {
    // --dir is checked as the UTF-8 text given but returned converted to GBK. The default is
    // checked at its host path through PathMap, but the window's own path text is what is
    // returned.
    if (given) return EnsureFolder(*given) ? std::optional(Utf8ToGbk(*given)) : std::nullopt;
    return EnsureFolder(paths.HostPath(kDefaultFolder)) ? std::optional(Text(kDefaultFolder))
                                                        : std::nullopt;
}

// The chosen quality: --quality when given (it must be there), else the best one found.
std::optional<MvQuality> ChooseQuality(const std::vector<MvQuality>& found,
                                       const std::optional<std::string>& wanted) {
    // An empty list gives nullopt without a message, because MvDownload has already said why.
    if (found.empty()) return std::nullopt;
    // Without --quality the last entry is taken as the best, so the found list is read as ordered
    // from lowest to highest.
    if (!wanted) return found.back();
    for (const MvQuality& quality : found) {
        if (quality.label == *wanted) return quality;
    }
    // A label that matches none lists every found label: asking for 1080p when 540p and 720p were
    // found prints `no quality "1080p"; found: 540p 720p`.
    std::string labels;
    for (const MvQuality& quality : found) labels += " " + quality.label;
    Fail("no quality \"" + *wanted + "\"; found:" + labels);
    return std::nullopt;
}

std::optional<DownloadEntry> SongDownload(const FoundRow& row, const Text& folder,
                                          const Text& keyword, const ServiceConfig& services) {
    const Text address = ResolveSongAddress(row[SongColumn::kPageLink], services);
    // An empty resolved address counts as failure, so nothing is queued and the caller exits with
    // kExitFailed.
    if (address.empty()) {
        Fail("no address found for this song");
        return std::nullopt;
    }
    return RowDownloadEntry(DownloadKind::Song, row[SongColumn::kPageLink], ResultRowTags(row),
                            address, SongFilePath(folder, row[SongColumn::kArtist], keyword));
}

std::optional<DownloadEntry> MvDownload(const FoundRow& row, const Text& folder,
                                        const Text& keyword,
                                        const std::optional<std::string>& quality,
                                        const ServiceConfig& services) {
    const auto found = ResolveMvAddresses(row[SongColumn::kPageLink], services);
    // An empty list is reported here; ChooseQuality then returns nullopt for it, so the command
    // stops without a download.
    if (found.empty()) Fail("no address found for this MV");
    const auto chosen = ChooseQuality(found, quality);
    if (!chosen) return std::nullopt;
    DownloadEntry download =
        RowDownloadEntry(DownloadKind::Mv, row[SongColumn::kPageLink], ResultRowTags(row),
                         chosen->address, MvFilePath(folder, chosen->label, keyword));
    // The label is kept on the entry so that PrintChecked can compare it with the measured format
    // through QualityShortfall.
    download.quality = chosen->label;
    return download;
}

// What the tagging did, said after "saved ...": the words around its detail, by outcome.
struct TaggingWords {
    TagOutcome outcome;
    const char* before;
    const char* after;
};
// One row per TagOutcome; the Failed row carries the program prefix because it reports an error.
// An outcome absent from the table prints nothing.
constexpr TaggingWords kTaggingWords[] = {
    {TagOutcome::Tagged, "tagged: ", ""},
    {TagOutcome::AlreadyTagged, "tags: kept the file's own (", ")"},
    {TagOutcome::Untouched, "not tagged, saved as received: ", ""},
    {TagOutcome::Failed, "tunelark-cli: tagging went wrong: ", ""},
};

void PrintTagging(const TagResult& result) {
    // Finds the outcome's row and prints the detail between that row's words, so AlreadyTagged
    // with detail "X" prints "tags: kept the file's own (X)".
    for (const TaggingWords& words : kTaggingWords) {
        if (words.outcome != result.outcome) continue;
        std::fprintf(stderr, "%s%s%s\n", words.before, result.detail.c_str(), words.after);
    }
}

// What the check found of the saved file, said after "saved ...": its real container when the
// name had to follow it, the format, what it is not that it claimed, and the track gain.
void PrintChecked(const DownloadEntry& planned, const SavedFile& said) {
    const MediaFormat& format = said.check.format;
    // A target that differs from the planned one means the saved name was changed to follow the
    // file's real container.
    if (said.target != planned.target) {
        std::fprintf(stderr, "the file is %s, not what its name said: named %s\n",
                     format.container.c_str(), said.check.extension.c_str());
    }
    std::fprintf(stderr, "format: %s\n", FormatSummary(format).c_str());
    if (said.check.likelyTranscoded) {
        // Hz are divided by 1000 for kHz and bits per second by 1000 for kbps: 16000 Hz and 320000
        // b/s print as 16.0 kHz and 320 kbps.
        std::fprintf(stderr,
                     "note: %s (its sound ends at %.1f kHz, below what %lld kbps carries)\n",
                     kLikelyTranscodedNote, said.check.spectrumEndHz / 1000.0,
                     static_cast<long long>(format.bitRate / 1000));
    }
    // An empty shortfall means nothing is printed about the planned quality.
    if (const std::string shortfall = QualityShortfall(planned.quality, format);
        !shortfall.empty()) {
        std::fprintf(stderr, "note: %s\n", shortfall.c_str());
    }
    if (said.check.loudness) {
        std::fprintf(stderr, "loudness: %.1f LUFS, track gain %+.2f dB, peak %.6f\n",
                     said.check.loudness->integratedLufs, said.check.loudness->trackGainDb,
                     said.check.loudness->truePeak);
    }
}

// Downloads with the window's check and tagging (unless --no-tags), and says what they did.
int Save(const DownloadEntry& download, const ServiceSettings& settings, bool tag,
         bool continueKept) {
    // Filled by the check's callback; if the check never reports, it stays empty and only
    // DownloadToFile's own lines are printed.
    std::optional<SavedFile> said;
    // The job runs the check on its own thread and is over when DownloadToFile returns.
    const int status =
        DownloadToFile(download,
                       CatalogDownloadHooks(settings.services, tag, settings.Paths(),
                                            [&said](const SavedFile& found) { said = found; }),
                       {}, continueKept);
    // The check is printed only for a download that returned kExitOk and produced a check result;
    // any other status is returned unchanged.
    if (status != kExitOk || !said) return status;
    PrintChecked(download, *said);
    // With tagging off, its outcome is not printed.
    if (tag) PrintTagging(said->tagging);
    return status;
}

// Prints the problem, if one is given, then the usage text on stderr, and always returns
// kExitUsage.
int Usage(const std::string& problem = {}) {
    if (!problem.empty()) std::fprintf(stderr, "tunelark-cli: %s\n", problem.c_str());
    std::fprintf(stderr,
                 "usage: tunelark-cli get [--mv] KEYWORD ITEMS [--quality LABEL] [--dir DIR]"
                 " [--no-tags] [--no-continue] [--no-playlist]\n"
                 "  ITEMS: the result's number (first column of search), or several: 1-5,8 or\n"
                 "         all; several are fetched as a batch (address requests spaced by\n"
                 "         [downloads] resolve_interval, files complete already skipped) and\n"
                 "         listed in the playlist KEYWORD.m3u8 unless --no-playlist\n"
                 "  LABEL: 432p, 540p, 720p or 1080p (default: the best found; --mv only; for\n"
                 "         several, the nearest lower one where an MV lacks it)\n"
                 "  DIR: the folder to save in, made when missing (default: the window's,\n"
                 "       D:\\音乐下载地址)\n"
                 "  the file is tagged with the result's artist and title; --no-tags saves the\n"
                 "  bytes exactly as received\n"
                 "  an interrupted download of the same result is continued (with a fresh\n"
                 "  address when the old one expired); --no-continue starts over\n");
    return kExitUsage;
}

}  // namespace

int RunGet(const std::vector<std::string>& arguments) {
    const auto parsed = ParseCatalogArguments(arguments);
    // Exactly two words (the keyword and ITEMS) are required, and --quality is allowed only with
    // --mv; anything else is a usage error before any network request.
    if (!parsed || parsed->words.size() != 2 || (parsed->quality && !parsed->mv)) return Usage();
    // Text that ParseCount accepts takes the single-result path; anything else is parsed as ranges
    // or "all", and a parse failure becomes the usage problem.
    const auto index = ParseCount(parsed->words[1], kMostResults);
    std::optional<ItemRanges> items;
    if (!index) {
        auto ranges = ParseItemRanges(parsed->words[1], kMostResults);
        if (const auto* problem = std::get_if<Failure>(&ranges)) return Usage(problem->reason);
        items = std::get<ItemRanges>(std::move(ranges));
    }
    const ServiceSettings settings = Settings();
    // The folder is made before the search, so a folder that cannot be made fails without
    // contacting the service.
    const auto folder = Folder(parsed->folder, settings.Paths());
    if (!folder) return kExitFailed;

    const Text keyword = Utf8ToGbk(parsed->words[0]);
    const ServiceConfig& services = settings.services;
    const auto fetched =
        FetchSearch(parsed->mv ? SearchMode::Mv : SearchMode::Music, keyword, services);
    // An unreachable service is reported against the base address of the mode that was searched.
    if (const auto* unreachable = std::get_if<Failure>(&fetched)) {
        return ReportUnreachable(parsed->mv ? services.mvBase : services.musicBase,
                                 unreachable->reason);
    }
    const FoundRows& rows = std::get<FoundRows>(fetched);
    // An empty-valued result means a reply arrived but was refused, which is a different case from
    // an unreachable service.
    if (!rows)
        return Fail("the search reply was refused: too many results, cut short, or too slow");
    if (items) {
        auto picked = PickItems(*items, rows->size());
        // Results outside what the search gave count as a usage error (kExitUsage), not as a
        // failure.
        if (const auto* problem = std::get_if<Failure>(&picked)) {
            std::fprintf(stderr, "tunelark-cli: %s\n", problem->reason.c_str());
            return kExitUsage;
        }
        return GetItems(*rows, std::get<std::vector<size_t>>(picked), *parsed, *folder, settings);
    }
    // Result numbers start at 1: with 5 results, "5" takes row index 4 and "6" fails here.
    if (static_cast<size_t>(*index) > rows->size()) {
        return Fail("result " + parsed->words[1] + " not found; the search gave " +
                    std::to_string(rows->size()));
    }
    const FoundRow& row = (*rows)[static_cast<size_t>(*index) - 1];
    std::fprintf(stderr, "%s - %s\n", TerminalField(row[SongColumn::kArtist]).c_str(),
                 TerminalField(row[SongColumn::kTitle]).c_str());
    const auto download = parsed->mv ? MvDownload(row, *folder, keyword, parsed->quality, services)
                                     : SongDownload(row, *folder, keyword, services);
    if (!download) return kExitFailed;
    // Tagging needs both the setting and no --no-tags; continuing is on unless --no-continue is
    // given.
    return Save(*download, settings, !parsed->noTags && settings.tags, !parsed->noContinue);
}

}  // namespace tunelark::cli
