#pragma once

#include <cstdint>

#include "catalog/RowStatus.h"
#include "catalog/TakenRow.h"
#include "download/MultiPartDownloader.h"
#include "download/ProgressCallback.h"
#include "platform/RowList.h"
#include "platform/ServiceConfig.h"
#include "tags/MediaTags.h"
#include "text/Text.h"

namespace tunelark {

// Where a download goes and how its reports reach the list.
struct DownloadTarget {
    Text folder;   // the download folder as the user wrote it; never empty here
    Text keyword;  // the search keyword as it reads when the download starts
    MultiPartDownloader* downloader = nullptr;
    RowProgress* progress = nullptr;  // writes the status cell of the row the download came from
    ProgressCallback observer;        // also told every report (optional)
};

// "立即下载" on a taken result row (meant for a worker thread): obtains the row's address
// (cached or resolved), saves it as <folder>\<artist>《<keyword>》.MP3 with one connection,
// and writes the row's artist and title into the file's tags before it takes that name.
// Returns the job number, or -1 when nothing started; then the row's status reads
// "下载失败，请重试！". Whenever the download fails the row's cached address is emptied, so the
// next attempt resolves a fresh one (addresses expire).
int32_t StartSongDownload(RowList& results, const TakenRow& row, const DownloadTarget& target,
                          const ServiceConfig& services = Services());

// "下载MV到本地" on a taken quality row: saves its address as <folder>\<label>《<keyword>》.MP4,
// tagged with the MV's singer and title (mvTags). Returns the job number, or -1 (status
// "下载失败，请重试！").
int32_t StartMvDownload(RowList& qualities, const TakenRow& row, const DownloadTarget& target,
                        const MediaTags& mvTags = {});

}  // namespace tunelark
