#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>

#include "download/DownloadTerms.h"
#include "platform/RowList.h"
#include "text/Text.h"
#include "transfers/DownloadEntry.h"

namespace tunelark {

// The texts of a row's status cell, in GBK. The downloader reports numbers; the rows' words are
// the catalogue's.

// "解析成功，播放中"
inline constexpr std::string_view kPlayingText =
    "\xBD\xE2\xCE\xF6\xB3\xC9\xB9\xA6\xA3\xAC\xB2\xA5\xB7\xC5\xD6\xD0";
// "解析失败，请重试！"
inline constexpr std::string_view kResolveFailedText =
    "\xBD\xE2\xCE\xF6\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xD6\xD8\xCA\xD4\xA3\xA1";
// "解析完成"
inline constexpr std::string_view kResolvedText = "\xBD\xE2\xCE\xF6\xCD\xEA\xB3\xC9";
// "已存在，跳过": a batch's row whose file is complete here already.
inline constexpr std::string_view kSkippedText = "\xD2\xD1\xB4\xE6\xD4\xDA\xA3\xAC\xCC\xF8\xB9\xFD";
// "请求过多，放慢中": a batch's row waiting while the service is asked more slowly.
inline constexpr std::string_view kSlowedText =
    "\xC7\xEB\xC7\xF3\xB9\xFD\xB6\xE0\xA3\xAC\xB7\xC5\xC2\xFD\xD6\xD0";
// "下载中" + percent + "%".
[[nodiscard]] Text DownloadingText(int64_t percent);
// "下载失败，请重试！"
inline constexpr std::string_view kDownloadFailedText =
    "\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xD6\xD8\xCA\xD4\xA3\xA1";

// The whole percentage of a report: bytesDone / totalBytes, then x 100, in double precision and
// in that order, cut toward zero (57 of 100 gives 56). 0 when totalBytes is 0, except for an
// end report of an empty file, which is complete.
[[nodiscard]] int64_t ProgressPercent(int32_t status, int64_t totalBytes, int64_t bytesDone);

// Turns a job's reports into the status cell of one list row: "下载中" + percentage + "%",
// "下载完成" at the end report (after the file was checked), "下载失败，请重试！" for a failure.
// Each callback it hands out is bound to the row it was made for (by the row's identity, not its
// index), so a second download never draws the first one's reports into its row, and reports for a
// row that a new search has removed are dropped. All its writes hold its own lock; it is called
// under a job's lock, so the order is always job lock, then this lock, then the list's.
class RowProgress final {
public:
    RowProgress(RowList& list, int32_t statusColumn);
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

    // The callback for a download started from the row of identity `rowId`. It refers to this
    // object, which must outlive the jobs it is given to.
    [[nodiscard]] ProgressCallback ForRowId(uint64_t rowId);

private:
    void Write(uint64_t rowId, int32_t status, int64_t totalBytes, int64_t bytesDone);

    RowList& list_;
    const int32_t statusColumn_;
    std::mutex mutex_;
};

}  // namespace tunelark
