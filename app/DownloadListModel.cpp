#include "app/DownloadListModel.h"

#include <QLocale>
#include <filesystem>

#include "platform/HostPath.h"
#include "player/QtText.h"

namespace tunelark {
namespace {

constexpr int kRefreshMs = 500;

const QString kTitles[DownloadListModel::kColumnCount] = {
    QStringLiteral("文件名"), QStringLiteral("大小"), QStringLiteral("进度"),
    QStringLiteral("速度"), QStringLiteral("状态")};

QString Size(int64_t bytes) {
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString Name(const DownloadEntry& entry) {
    const std::filesystem::path file = HostPath(entry.target);
    // A folder whose file the server has not named yet shows as the folder.
    const std::string name = file.has_filename() ? file.filename().string() : file.string();
    return QString::fromStdString(name);
}

}  // namespace

DownloadListModel::DownloadListModel(DownloadQueue& queue, QObject* parent)
    : QAbstractTableModel(parent), queue_(queue) {
    Reload();
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &DownloadListModel::Refresh);
    timer_.start();
}

int DownloadListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DownloadListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant DownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount) {
        return {};
    }
    return kTitles[section];
}

const DownloadEntry* DownloadListModel::EntryAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(row)].entry;
}

QString DownloadListModel::StateCell(const Row& row) const {
    const DownloadEntry& entry = row.entry;
    QString text = ToQString(Text(StateText(entry.state)));
    if (entry.state == DownloadState::Failed && !entry.reason.empty()) {
        text += QStringLiteral("：") + QString::fromStdString(entry.reason);
    }
    std::error_code error;
    // Only the rows on screen ask, so the check costs a handful of lookups per repaint.
    if (entry.state == DownloadState::Done &&
        !std::filesystem::exists(HostPath(entry.target), error)) {
        text = QStringLiteral("文件已不存在");
    }
    return text;
}

QVariant DownloadListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const DownloadEntry& entry = row.entry;
    if (role == Qt::ToolTipRole && index.column() == kName) {
        return QString::fromStdString(HostPath(entry.target).string());
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case kName:
            return Name(entry);
        case kSize:
            return entry.total > 0 ? Size(entry.total) : QString();
        case kProgress:
            if (entry.total <= 0) return QString();
            return QString::number(entry.done * 100 / entry.total) + QLatin1Char('%');
        case kSpeed:
            if (entry.state != DownloadState::Running || row.bytesPerSecond <= 0) return QString();
            return Size(static_cast<int64_t>(row.bytesPerSecond)) + QStringLiteral("/s");
        case kState:
            return StateCell(row);
        default:
            return {};
    }
}

void DownloadListModel::Refresh() {
    const uint64_t revision = queue_.Revision();
    const int64_t version = queue_.Store().DataVersion();
    if (revision != seenRevision_ || version != seenVersion_) {
        Reload();
    } else {
        TakeLiveFigures();
    }
}

void DownloadListModel::Reload() {
    seenRevision_ = queue_.Revision();
    seenVersion_ = queue_.Store().DataVersion();
    std::vector<DownloadEntry> entries = queue_.Store().All();
    const bool sameRows = entries.size() == rows_.size() &&
                          std::equal(entries.begin(), entries.end(), rows_.begin(),
                                     [](const DownloadEntry& entry, const Row& row) {
                                         return entry.id == row.entry.id;
                                     });
    if (!sameRows) beginResetModel();
    rows_.resize(entries.size());
    rowOf_.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        rowOf_[entries[i].id] = static_cast<int>(i);
        rows_[i] = {std::move(entries[i]), 0};
    }
    if (!sameRows) {
        endResetModel();
    } else if (!rows_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
    }
    TakeLiveFigures();
}

void DownloadListModel::TakeLiveFigures() {
    for (const auto& [id, figures] : queue_.Live()) {
        const auto found = rowOf_.find(id);
        if (found == rowOf_.end()) continue;
        Row& row = rows_[static_cast<size_t>(found->second)];
        row.entry.state = figures.state;
        row.entry.done = figures.done;
        row.entry.total = figures.total;
        row.bytesPerSecond = figures.bytesPerSecond;
        emit dataChanged(index(found->second, 0), index(found->second, kColumnCount - 1));
    }
}

}  // namespace tunelark
