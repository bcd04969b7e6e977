#include "catalog/RowStatus.h"

#include <string>

namespace tunelark {

Text DownloadingText(int64_t percent) {
    return "\xcf\xc2\xd4\xd8\xd6\xd0" + std::to_string(percent) + "%";
}

int64_t ProgressPercent(int32_t status, int64_t totalBytes, int64_t bytesDone) {
    if (totalBytes == 0) return status == kReportDone ? 100 : 0;
    const double share = static_cast<double>(bytesDone) / static_cast<double>(totalBytes);
    return static_cast<int64_t>(share * 100.0);
}

RowProgress::RowProgress(RowList& list, int32_t statusColumn)
    : list_(list), statusColumn_(statusColumn) {}

ProgressCallback RowProgress::ForRowId(uint64_t rowId) {
    return [this, rowId](int32_t, int32_t status, int64_t totalBytes, int64_t bytesDone) {
        Write(rowId, status, totalBytes, bytesDone);
    };
}

void RowProgress::Write(uint64_t rowId, int32_t status, int64_t totalBytes, int64_t bytesDone) {
    std::lock_guard lock(mutex_);
    if (status == kReportFailed) {
        list_.SetCellOfRow(rowId, statusColumn_, Text(kDownloadFailedText));
        return;
    }
    const int64_t percent = ProgressPercent(status, totalBytes, bytesDone);
    list_.SetCellOfRow(rowId, statusColumn_, DownloadingText(percent));
    // Every byte is not yet a song: the file is done only once the check before its rename
    // found it sound, which the end report says.
    if (status == kReportDone) list_.SetCellOfRow(rowId, statusColumn_, Text(kDoneText));
}

}  // namespace tunelark
