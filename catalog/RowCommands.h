#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "catalog/MediaAddresses.h"
#include "catalog/RowStatus.h"
#include "catalog/RowTags.h"
#include "catalog/Rows.h"
#include "download/DownloadTerms.h"
#include "platform/RowList.h"
#include "platform/ServiceConfig.h"
#include "tags/MediaTags.h"
#include "text/Text.h"
#include "transfers/DownloadQueue.h"

namespace tunelark {

// The commands on one taken row, meant for worker threads: "在线试听", "解析下载地址", "立即下载"
// and "下载MV到本地". Each writes its outcome into the status cell of the row it took.

// The row's media address: its address cell when filled, else resolved from its page link and
// stored in the address cell (also when empty, so a failed attempt is retried next time).
[[nodiscard]] Text SongAddressOfRow(RowList& results, const TakenRow& row,
                                    const ServiceConfig& services);

// "在线试听" on a taken result row: resolves the address, writes the outcome into the status
// cell and, on success, hands the address to play. True when something was played.
bool ListenOnline(RowList& results, const TakenRow& row,
                  const std::function<void(const Text&)>& play, const ServiceConfig& services);

// Appends one quality row (label, address) per quality, after the rows already there; when
// given a book, it notes the MV's origin for each new row.
void AppendQualities(RowList& qualities, const std::vector<MvQuality>& found,
                     MvOriginBook* book = nullptr, const MvOrigin& mv = {});

// "解析下载地址" on a taken result row: resolves the MV of its page link, appends what was
// found to the quality list (noting the row's page link, singer and title in `book`, when
// given) and writes "解析完成" into the row's status cell whatever was found.
std::vector<MvQuality> ResolveMvRow(RowList& results, const TakenRow& row, RowList& qualities,
                                    const ServiceConfig& services, MvOriginBook* book = nullptr);

// Where a download goes and how its reports reach the list.
struct DownloadTarget {
    Text folder;                      // the download folder as the user wrote it; never empty here
    Text keyword;                     // the search keyword as it reads when the download starts
    DownloadQueue* queue = nullptr;   // lists the download and runs it under its limit
    RowProgress* progress = nullptr;  // writes the status cell of the row the download came from
    ProgressCallback observer;        // also told every report (optional)
};

// "立即下载" on a taken result row (meant for a worker thread): obtains the row's address
// (cached or resolved) and puts <folder>\<artist>《<keyword>》.MP3 on the download list, with
// the row's page link (for a fresh address) and its artist and title (for the tags); the row
// reads "排队中" until it starts. Returns the list entry's id, or -1 when nothing was listed;
// then the row's status reads "下载失败，请重试！". Whenever the download fails the row's
// cached address is emptied, so the next attempt resolves a fresh one (addresses expire).
int64_t StartSongDownload(RowList& results, const TakenRow& row, const DownloadTarget& target,
                          const ServiceConfig& services);

// "下载MV到本地" on a taken quality row: lists its address as <folder>\<label>《<keyword>》.MP4,
// with the MV's page link, singer and title (mv). Returns the entry's id, or -1 (status
// "下载失败，请重试！").
int64_t StartMvDownload(RowList& qualities, const TakenRow& row, const DownloadTarget& target,
                        const MvOrigin& mv = {});

}  // namespace tunelark
