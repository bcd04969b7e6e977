/*
 * Keeps a vector of rows and an id-to-row map on the GUI thread, filled from snapshots the feed
 * builds on its own thread. The feed's ready callback only posts a queued call back to this
 * object, where Take and Apply run; Apply takes the paths, merges the entries with TakeEntries
 * (drop the rows gone, insert the new ones, reset when that does not line up), compares the
 * missing set, raises answered_ and lays the queue's live figures over the result. Between
 * snapshots a timer pulls the running downloads' figures straight from the queue. Refresh and
 * Command keep the last request number so Settled can compare it with answered_.
 */
#include "app/DownloadListModel.h"

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>

#include "app/TransferText.h"
#include "app/Translation.h"
#include "media/MediaFormat.h"
#include "player/QtText.h"

namespace tunelark {
namespace {

// Both the timer's period for live figures and the longest the feed waits between turns.
constexpr int kRefreshMs = 500;

// Indexed by Column; the strings are only marked here for extraction and are translated in
// headerData under the same context.
constexpr const char* kTitles[DownloadListModel::kColumnCount] = {
    QT_TRANSLATE_NOOP("tunelark::DownloadListModel", "文件名"),
    QT_TRANSLATE_NOOP("tunelark::DownloadListModel", "大小"),
    QT_TRANSLATE_NOOP("tunelark::DownloadListModel", "进度"),
    QT_TRANSLATE_NOOP("tunelark::DownloadListModel", "速度"),
    QT_TRANSLATE_NOOP("tunelark::DownloadListModel", "格式"),
    QT_TRANSLATE_NOOP("tunelark::DownloadListModel", "状态")};

// The target is mapped through the paths first; a path such as "/music/" has no filename, so it is
// shown whole.
QString Name(const DownloadEntry& entry, const PathMap& paths) {
    const std::filesystem::path file = paths.HostPath(entry.target);
    // A folder whose file the server has not named yet shows as the folder.
    const std::string name = file.has_filename() ? file.filename().string() : file.string();
    return QString::fromStdString(name);
}

// "MP3 · 320 kbps · 44.1 kHz · 4:03（可能由低码率转码）"; "" before a check.
QString FormatCell(const DownloadEntry& entry) {
    // An empty container means the file was not checked yet, so the cell and its tip stay empty.
    if (entry.format.container.empty()) return {};
    QString text = QString::fromStdString(FormatSummary(entry.format));
    if (!entry.notes.empty()) {
        text = QCoreApplication::translate("tunelark::DownloadListModel", "%1（%2）")
                   .arg(text, ShownNotes(QString::fromStdString(entry.notes)));
    }
    return text;
}

QString FormatTip(const DownloadEntry& entry) {
    QString tip = FormatCell(entry);
    // The gain is optional; when present it is shown with two decimals, so -6.5 reads "-6.50 dB".
    if (entry.gainDb) {
        tip += QStringLiteral("\nReplayGain %1 dB").arg(*entry.gainDb, 0, 'f', 2);
    }
    return tip;
}

}  // namespace

// The ready callback runs on the feed's thread, so it touches nothing here but posts a queued
// call; Take and Apply then run on this object's thread. feed_ is declared last, so it goes first
// and its thread is joined before the members the callback uses.
DownloadListModel::DownloadListModel(DownloadQueue& queue, QObject* parent)
    : QAbstractTableModel(parent),
      queue_(queue),
      feed_(
          queue,
          [this] {
              QMetaObject::invokeMethod(
                  this,
                  [this] {
                      // A later post may find nothing: an earlier one already took the snapshot
                      // the feed merged into, and this one does nothing.
                      if (auto snapshot = feed_.Take()) Apply(std::move(*snapshot));
                  },
                  Qt::QueuedConnection);
          },
          std::chrono::milliseconds(kRefreshMs)) {
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &DownloadListModel::TakeLiveFigures);
    timer_.start();
}

int DownloadListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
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
    return tr(kTitles[section]);
}

const DownloadEntry* DownloadListModel::EntryAt(int row) const {
    // Out-of-range rows, negative ones included, give nullptr rather than reading past the vector.
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(row)].entry;
}

const DownloadEntry* DownloadListModel::EntryById(int64_t id) const {
    const auto found = rowOf_.find(id);
    // rowOf_ is rebuilt on every TakeEntries, so an id maps to its current row or to nothing.
    return found == rowOf_.end() ? nullptr : EntryAt(found->second);
}

QString DownloadListModel::StateCell(const Row& row) const {
    const DownloadEntry& entry = row.entry;
    QString text = ShownStatus(ToQString(Text(StateText(entry.state))));
    // A failure's reason is appended only when there is one; an empty reason leaves the plain
    // state text.
    if (entry.state == DownloadState::Failed && !entry.reason.empty()) {
        text = tr("%1：%2").arg(text, QString::fromStdString(entry.reason));
    }
    // A finished entry whose file is gone replaces its state text entirely, checked last so it
    // wins.
    if (entry.state == DownloadState::Done && missing_.contains(entry.id)) {
        text = tr("文件已不存在");
    }
    return text;
}

QVariant DownloadListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const DownloadEntry& entry = row.entry;
    if (role == Qt::ToolTipRole && index.column() == kName) {
        return QString::fromStdString(paths_.HostPath(entry.target).string());
    }
    if (role == Qt::ToolTipRole && index.column() == kFormat) return FormatTip(entry);
    // A failure's reason is longer than its column.
    if (role == Qt::ToolTipRole && index.column() == kState) return StateCell(row);
    // The bar gets a whole number: done 512 of total 2048 gives 25; the total must be positive or
    // nothing is returned, which also keeps zero out of the division.
    if (role == kPercentRole && index.column() == kProgress && entry.total > 0) {
        return static_cast<int>(entry.done * 100 / entry.total);
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case kName:
            return Name(entry, paths_);
        case kSize:
            return entry.total > 0 ? SizeText(entry.total) : QString();
        case kProgress:
            if (entry.total <= 0) return QString();
            return QString::number(entry.done * 100 / entry.total) + QLatin1Char('%');
        case kSpeed:
            // Speed and time left mean something only while running; any other state shows an
            // empty cell.
            if (entry.state != DownloadState::Running) return QString();
            return SpeedText(row.bytesPerSecond, entry.done, entry.total);
        case kFormat:
            return FormatCell(entry);
        case kState:
            return StateCell(row);
        default:
            return {};
    }
}

void DownloadListModel::Refresh() {
    // Only the newest number is kept: requests are answered in order, so reaching it means all
    // before it came back.
    asked_ = feed_.Refresh();
}

void DownloadListModel::Command(DownloadListFeed::Command command) {
    asked_ = feed_.Run(std::move(command));
}

void DownloadListModel::Apply(ListSnapshot snapshot) {
    // Paths are taken first so the names and tips drawn after this use the same mapping as the
    // entries.
    paths_ = std::move(snapshot.paths);
    // No entries means the list is unchanged since the last snapshot; the rows stay as they are.
    if (snapshot.entries) TakeEntries(std::move(*snapshot.entries));
    MarkMissing(std::move(snapshot.missing));
    // answered_ never goes back, so Settled cannot turn false again for a request already
    // answered.
    answered_ = std::max(answered_, snapshot.answered);
    // The list's stored figures can be behind the queue's, so the live ones are laid over the new
    // entries at once instead of at the next tick.
    TakeLiveFigures();
    if (snapshot.problem) emit listProblem(QString::fromStdString(snapshot.problem->reason));
}

// Example: rows 5,3 and entries 6,5,3 insert 6 at the top with no reset; entries 3,5 insert 3
// before 5, leaving three rows against two entries, so the model resets.
void DownloadListModel::TakeEntries(std::vector<DownloadEntry> entries) {
    // The view starts afresh when it shows nothing yet (no selection to keep), or when the list
    // is not in the order this model keeps (no list writes one so).
    bool reset = rows_.empty() && !entries.empty();
    if (!reset) {
        DropGoneRows(entries);
        InsertNewRows(entries);
        reset = rows_.size() != entries.size();
    }
    if (reset) {
        beginResetModel();
        // A reset drops every row's speed to zero; the live figures put it back in Apply.
        rows_.assign(entries.size(), Row{});
    }
    rowOf_.clear();
    // After dropping and inserting, row i already holds the id of entries[i], so moving the
    // entries in keeps each row in place.
    for (size_t i = 0; i < entries.size(); ++i) {
        rowOf_[entries[i].id] = static_cast<int>(i);
        rows_[i].entry = std::move(entries[i]);
    }
    if (reset) {
        endResetModel();
    } else if (!rows_.empty()) {
        // Any entry's fields may have changed, so the whole table is marked changed in one signal.
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
    }
}

void DownloadListModel::MarkMissing(std::unordered_set<int64_t> missing) {
    // Only the ids in one set but not the other change their state cell, since StateCell reads
    // missing_; ids with no row are skipped.
    std::swap(missing_, missing);  // `missing` holds what was marked before
    const auto changed = [this](int64_t id) {
        const auto found = rowOf_.find(id);
        if (found == rowOf_.end()) return;
        const QModelIndex cell = index(found->second, kState);
        emit dataChanged(cell, cell);
    };
    for (const int64_t id : missing_) {
        if (!missing.contains(id)) changed(id);
    }
    for (const int64_t id : missing) {
        if (!missing_.contains(id)) changed(id);
    }
}

// Rows are removed and inserted rather than the model reset, so that the view keeps the row
// the user selected while other downloads come and go.
void DownloadListModel::DropGoneRows(const std::vector<DownloadEntry>& entries) {
    // Runs of gone rows are removed from the end backwards, one removal per run, so the rows
    // before a run keep their index. Example: rows 9,8,7,6 with only 9 and 6 listed remove rows
    // 1..2 in one call.
    std::unordered_set<int64_t> listed;
    for (const DownloadEntry& entry : entries) listed.insert(entry.id);
    const auto gone = [&](size_t row) { return !listed.contains(rows_[row].entry.id); };
    for (size_t end = rows_.size(); end > 0;) {
        if (!gone(end - 1)) {
            --end;
            continue;
        }
        size_t first = end - 1;
        while (first > 0 && gone(first - 1)) --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(end - 1));
        rows_.erase(rows_.begin() + static_cast<ptrdiff_t>(first),
                    rows_.begin() + static_cast<ptrdiff_t>(end));
        endRemoveRows();
        end = first;
    }
}

// The list is newest first by id, so the rows that stayed are in the same order in `entries`:
// what lies before each of them there is new.
void DownloadListModel::InsertNewRows(const std::vector<DownloadEntry>& entries) {
    // at walks both lists: each run of entries before the next kept row is inserted at at, then at
    // skips that row. Example: rows 5,3 and entries 7,6,5,4,3 insert 7,6 at 0, then 4 at 3. Once
    // the rows run out, every remaining entry is appended.
    size_t at = 0;
    while (at < entries.size()) {
        size_t end = at;
        while (end < entries.size() &&
               (at >= rows_.size() || entries[end].id != rows_[at].entry.id)) {
            ++end;
        }
        if (end > at) {
            // Inserted with their entries: the view may ask for them before TakeEntries goes on.
            std::vector<Row> inserted;
            // New rows start with no speed until the live figures give one.
            for (size_t i = at; i < end; ++i) inserted.push_back({entries[i], 0});
            beginInsertRows({}, static_cast<int>(at), static_cast<int>(end - 1));
            rows_.insert(rows_.begin() + static_cast<ptrdiff_t>(at), inserted.begin(),
                         inserted.end());
            endInsertRows();
        }
        at = end + 1;
    }
}

void DownloadListModel::TakeLiveFigures() {
    // Ids the rows do not hold yet, as before a snapshot arrives, are skipped.
    for (const auto& [id, figures] : queue_.Live()) {
        const auto found = rowOf_.find(id);
        if (found == rowOf_.end()) continue;
        Row& row = rows_[static_cast<size_t>(found->second)];
        // A batch of thousands waits unchanged: only what moved is drawn again.
        if (row.entry.state == figures.state && row.entry.done == figures.done &&
            row.entry.total == figures.total && row.bytesPerSecond == figures.bytesPerSecond) {
            continue;
        }
        // Only state and byte figures are taken from the queue; the other fields wait for the next
        // snapshot.
        row.entry.state = figures.state;
        row.entry.done = figures.done;
        row.entry.total = figures.total;
        row.bytesPerSecond = figures.bytesPerSecond;
        emit dataChanged(index(found->second, 0), index(found->second, kColumnCount - 1));
    }
}

}  // namespace tunelark
