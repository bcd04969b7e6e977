#include "catalog/RowStatus.h"

#include <string>

namespace tunelark {

const Text& PlayingText() {
    static const Text text = "\xBD\xE2\xCE\xF6\xB3\xC9\xB9\xA6\xA3\xAC\xB2\xA5\xB7\xC5\xD6\xD0";
    return text;
}

const Text& ResolveFailedText() {
    static const Text text =
        "\xBD\xE2\xCE\xF6\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xD6\xD8\xCA\xD4\xA3\xA1";
    return text;
}

const Text& ResolvedText() {
    static const Text text = "\xBD\xE2\xCE\xF6\xCD\xEA\xB3\xC9";
    return text;
}

Text DownloadingText(int64_t percent) {
    return "\xcf\xc2\xd4\xd8\xd6\xd0" + std::to_string(percent) + "%";
}

const Text& DownloadDoneText() {
    static const Text text = "\xcf\xc2\xd4\xd8\xcd\xea\xb3\xc9";
    return text;
}

const Text& DownloadFailedText() {
    static const Text text =
        "\xcf\xc2\xd4\xd8\xca\xa7\xb0\xdc\xa3\xac\xc7\xeb\xd6\xd8\xca\xd4\xa3\xa1";
    return text;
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
        list_.SetCellOfRow(rowId, statusColumn_, DownloadFailedText());
        return;
    }
    const int64_t percent = ProgressPercent(status, totalBytes, bytesDone);
    list_.SetCellOfRow(rowId, statusColumn_, DownloadingText(percent));
    if (percent == 100) list_.SetCellOfRow(rowId, statusColumn_, DownloadDoneText());
}

}  // namespace tunelark
