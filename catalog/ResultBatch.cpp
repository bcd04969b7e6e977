/*
 * Runs one batch of search result rows through to the download queue. A few resolving lanes take
 * rows from a shared cursor, ask the address services through one shared pacer and leave each
 * row's outcome in its slot, while Run reports the slots strictly in row order as they fill. Rows
 * already saved in the folder are skipped, failed rows are also listed as failed, and the rest go
 * to the queue. Once every row has been reported without a stop and every download the batch
 * listed has ended, the saved files are written to a playlist, when one was asked for.
 */
#include "catalog/ResultBatch.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>

#include "catalog/CatalogFileNames.h"
#include "catalog/ListHooks.h"
#include "catalog/Playlist.h"
#include "catalog/RowTags.h"
#include "platform/Stop.h"
#include "text/CodePage.h"
#include "text/TextHelpers.h"

namespace tunelark {
namespace {

// "720p" -> 720; 0 for a label without a number.
int LabelHeight(const Text& label) {
    // atoi reads only the leading digits, so "1080p" gives 1080 and "hd" gives 0.
    return std::atoi(label.c_str());
}

// A folder as a path without a trailing separator, so that a file's parent compares equal.
std::filesystem::path FolderPath(const std::filesystem::path& folder) {
    // For example "music/" stays "music/" when normalized; it has no filename, so its parent
    // "music" is used.
    std::filesystem::path normal = folder.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

}  // namespace

// An exact label wins at once; otherwise the tallest quality not above the wanted height,
// otherwise the lowest one. With 432p, 720p and 1080p found, "540p" gives 432p and "360p" also
// gives 432p, as the lowest; an empty list gives nothing.
std::optional<MvQuality> NearestQuality(const std::vector<MvQuality>& found, const Text& wanted) {
    const MvQuality* best = nullptr;
    const MvQuality* lowest = nullptr;
    for (const MvQuality& quality : found) {
        const int height = LabelHeight(quality.label);
        if (quality.label == wanted) return quality;
        if (!lowest || height < LabelHeight(lowest->label)) lowest = &quality;
        if (height <= LabelHeight(wanted) && (!best || height > LabelHeight(best->label)))
            best = &quality;
    }
    if (best) return *best;
    if (lowest) return *lowest;
    return std::nullopt;
}

std::shared_ptr<ResultBatch> ResultBatch::Make(DownloadQueue& queue, BatchRequest request,
                                               std::vector<BatchRow> rows, BatchEvents events) {
    // Make hands the batch out in a shared_ptr, which List needs for shared_from_this.
    return std::make_shared<ResultBatch>(Key{}, queue, std::move(request), std::move(rows),
                                         std::move(events));
}

// saved_ holds one slot per row, in row order, for the playlist; the pacer starts at the request's
// interval.
ResultBatch::ResultBatch(Key, DownloadQueue& queue, BatchRequest request,
                         std::vector<BatchRow> rows, BatchEvents events)
    : queue_(queue),
      request_(std::move(request)),
      rows_(std::move(rows)),
      events_(std::move(events)),
      pacer_(request_.resolveInterval),
      saved_(rows_.size()) {}

// For example the keyword "abc" in MV mode gives "abc MV.m3u8" in the target folder; a keyword
// that cleans to nothing gives "playlist".
std::filesystem::path ResultBatch::PlaylistFile() const {
    Text name = CleanNamePart(request_.keyword);
    if (name.empty()) name = "playlist";
    if (request_.mode == SearchMode::Mv) name += " MV";
    return request_.paths.HostPath(request_.folder) / (GbkToUtf8(name) + ".m3u8");
}

void ResultBatch::Run(std::stop_token stop) {
    MarkRepeats();
    {
        // At least one lane and never more lanes than rows: 3 rows with resolvesAtOnce 0 get 1
        // lane, and with 10 they get 3.
        const size_t lanes =
            std::min(rows_.size(), static_cast<size_t>(std::max(1, request_.resolvesAtOnce)));
        std::vector<std::jthread> resolving;
        for (size_t lane = 0; lane < lanes; ++lane) {
            resolving.emplace_back([this, stop] { PrepareRows(stop); });
        }
        // Rows are reported in list order even when later rows are prepared first; a row still
        // pending holds back every row after it.
        for (size_t row = 0; row < rows_.size(); ++row) {
            Prepared prepared = WaitFor(row, stop);
            if (prepared.outcome == Prepared::Outcome::Stopped) break;
            Tell(row, std::move(prepared));
        }
    }
    std::unique_lock lock(mutex_);
    // A stopped batch writes no playlist, whatever its downloads do afterwards.
    walked_ = !stop.stop_requested();
    WritePlaylistIfOver(lock);
}

void ResultBatch::MarkRepeats() {
    std::set<Text> seen;
    std::lock_guard lock(preparing_);
    // Resets every row's slot before any lane starts; a row whose page link an earlier row already
    // has is marked Same and never resolved, while empty page links are never counted as repeats.
    rowsPrepared_.assign(rows_.size(), {});
    for (size_t row = 0; row < rows_.size(); ++row) {
        const Text& pageLink = rows_[row].cells[SongColumn::kPageLink];
        if (!pageLink.empty() && !seen.insert(pageLink).second) {
            rowsPrepared_[row].outcome = Prepared::Outcome::Same;
        }
    }
}

void ResultBatch::PrepareRows(std::stop_token stop) {
    // The web requests below end at once when the batch is stopped.
    const StopScope scope(stop);
    while (!stop.stop_requested()) {
        size_t row = 0;
        {
            std::lock_guard lock(preparing_);
            // nextRow_ is shared by all lanes, so each row is taken by one lane only; rows already
            // given an outcome are passed over.
            while (nextRow_ < rows_.size() &&
                   rowsPrepared_[nextRow_].outcome != Prepared::Outcome::Pending) {
                ++nextRow_;
            }
            if (nextRow_ == rows_.size()) return;
            row = nextRow_++;
        }
        Prepared prepared = Prepare(row, stop);
        {
            std::lock_guard lock(preparing_);
            rowsPrepared_[row] = std::move(prepared);
        }
        // Wakes Run, which may be waiting on this row.
        prepared_.notify_all();
    }
}

ResultBatch::Prepared ResultBatch::WaitFor(size_t row, std::stop_token stop) {
    std::unique_lock lock(preparing_);
    const bool ready = prepared_.wait(lock, stop, [this, row] {
        return rowsPrepared_[row].outcome != Prepared::Outcome::Pending;
    });
    if (!ready) return {Prepared::Outcome::Stopped, {}, {}};
    // The outcome is moved out, so each slot is read only once.
    return std::move(rowsPrepared_[row]);
}

void ResultBatch::Tell(size_t row, Prepared prepared) {
    switch (prepared.outcome) {
        case Prepared::Outcome::Listable:
            return List(row, std::move(prepared.entry));
        case Prepared::Outcome::Skipped:
            return Skip(row, prepared.entry);
        case Prepared::Outcome::Same:
            // A repeated row is reported as skipped with an empty path.
            if (events_.skipped) events_.skipped(row, {});
            return;
        case Prepared::Outcome::Failed:
            // Listed as failed too, where 重试 can take it up again later.
            if (!rows_[row].cells[SongColumn::kPageLink].empty()) {
                (void)queue_.AddFailed(PlannedEntry(row), prepared.reason);
            }
            return Fail(row, prepared.reason);
        case Prepared::Outcome::Pending:
        case Prepared::Outcome::Stopped:
            return;
    }
}

// The entry a failed row is queued with: no address yet, and for an MV the requested quality and
// its file path, since no quality was chosen.
DownloadEntry ResultBatch::PlannedEntry(size_t row) const {
    const FoundRow& cells = rows_[row].cells;
    const bool mv = request_.mode == SearchMode::Mv;
    DownloadEntry entry = RowDownloadEntry(
        mv ? DownloadKind::Mv : DownloadKind::Song, cells[SongColumn::kPageLink],
        ResultRowTags(cells), {},
        mv ? MvFilePath(request_.folder, request_.quality, request_.keyword)
           : SongFilePath(request_.folder, cells[SongColumn::kArtist], request_.keyword));
    if (mv) entry.quality = request_.quality;
    return entry;
}

ResultBatch::Prepared ResultBatch::Prepare(size_t row, std::stop_token stop) {
    // A batch-wide refusal fails every row still to be prepared without asking the service again.
    if (rows_[row].cells[SongColumn::kPageLink].empty()) {
        return {Prepared::Outcome::Failed, {}, "the row has no page link"};
    }
    {
        std::lock_guard lock(preparing_);
        if (!refusal_.empty()) return {Prepared::Outcome::Failed, {}, refusal_};
    }
    return request_.mode == SearchMode::Mv ? MvEntry(row, stop) : SongEntry(row, stop);
}

ResultBatch::Prepared ResultBatch::Unanswered(const Failure& failure) {
    // A cancelled request makes the row Stopped, so it is not reported as failed.
    if (failure.kind == FailureKind::Cancelled) return {Prepared::Outcome::Stopped, {}, {}};
    return {Prepared::Outcome::Failed, {}, failure.reason};
}

ResultBatch::Prepared ResultBatch::SongEntry(size_t row, std::stop_token stop) {
    const FoundRow& cells = rows_[row].cells;
    const Text& pageLink = cells[SongColumn::kPageLink];
    // A finished song already in this folder is not asked for again.
    if (auto kept = CompleteHere(pageLink, {})) {
        return {Prepared::Outcome::Skipped, std::move(*kept), {}};
    }
    // A row may be shorter than the address column; an address it already carries saves the
    // request.
    Text address = cells.size() > SongColumn::kAddress ? cells[SongColumn::kAddress] : Text();
    if (address.empty()) {
        OrFailure<Text> reply = Ask(
            row,
            [&] {
                // The request is built anew on each attempt, so every retry carries a fresh time
                // stamp.
                return SongAddressRequest(pageLink, request_.services.mvBase, UnixTimeMillis());
            },
            stop);
        if (const auto* failure = std::get_if<Failure>(&reply)) return Unanswered(*failure);
        address = ParseSongAddressReply(std::get<Text>(reply));
    }
    if (address.empty()) return {Prepared::Outcome::Failed, {}, "no address found for this song"};
    return {Prepared::Outcome::Listable,
            RowDownloadEntry(
                DownloadKind::Song, pageLink, ResultRowTags(cells), address,
                SongFilePath(request_.folder, cells[SongColumn::kArtist], request_.keyword)),
            {}};
}

ResultBatch::Prepared ResultBatch::MvEntry(size_t row, std::stop_token stop) {
    const FoundRow& cells = rows_[row].cells;
    const Text& pageLink = cells[SongColumn::kPageLink];
    // The MV is resolved before the saved-file check, since the chosen quality decides which saved
    // entry counts.
    OrFailure<Text> reply = Ask(
        row, [&] { return MvAddressRequest(pageLink, request_.services.mvBase, UnixTimeMillis()); },
        stop);
    if (const auto* failure = std::get_if<Failure>(&reply)) return Unanswered(*failure);
    const auto chosen =
        NearestQuality(ParseMvAddressReply(std::get<Text>(reply)), request_.quality);
    if (!chosen) return {Prepared::Outcome::Failed, {}, "no address found for this MV"};
    if (auto kept = CompleteHere(pageLink, chosen->label)) {
        return {Prepared::Outcome::Skipped, std::move(*kept), {}};
    }
    DownloadEntry entry =
        RowDownloadEntry(DownloadKind::Mv, pageLink, ResultRowTags(cells), chosen->address,
                         MvFilePath(request_.folder, chosen->label, request_.keyword));
    entry.quality = chosen->label;
    return {Prepared::Outcome::Listable, std::move(entry), {}};
}

OrFailure<Text> ResultBatch::Ask(size_t row, const std::function<AddressRequest()>& request,
                                 std::stop_token stop) {
    // Each pass waits for its start from the pacer; a refused request is retried for the same row,
    // more slowly.
    while (pacer_.Wait(stop)) {
        AddressReply reply = AskAddressService(request(), request_.services.proxy);
        if (stop.stop_requested()) break;
        std::unique_lock lock(preparing_);
        // Another lane has already given the batch up; this reply is dropped.
        if (!refusal_.empty()) return Failure::Failed(refusal_);
        if (reply.refusal.empty()) {
            // Any answered request resets the count of refusals at the slowest interval.
            refusalsAtSlowest_ = 0;
            return std::move(reply.body);
        }
        if (pacer_.AtSlowest() && ++refusalsAtSlowest_ >= kMostRefusalsAtSlowest) {
            // The batch gives up once the pacer is at its slowest and refusals still come; the
            // reason names the interval in seconds, for example 30000 ms as "30 s".
            refusal_ = reply.refusal + ", even at one request every " +
                       std::to_string(pacer_.Interval().count() / 1000) + " s";
            return Failure::Failed(refusal_);
        }
        // The pacer has its own mutex, and the slowed event runs without the batch's lock held.
        lock.unlock();
        const auto interval = pacer_.SlowDown();
        if (events_.slowed) events_.slowed(row, interval, reply.refusal);
    }
    return Failure::Cancelled();
}

std::optional<DownloadEntry> ResultBatch::CompleteHere(const Text& pageLink,
                                                       const Text& quality) const {
    const DownloadKind kind =
        request_.mode == SearchMode::Mv ? DownloadKind::Mv : DownloadKind::Song;
    const std::filesystem::path folder = FolderPath(request_.paths.HostPath(request_.folder));
    for (DownloadEntry& entry : queue_.Store().FindByPageLink(pageLink)) {
        // Counts only a finished entry of the same kind and quality (empty for songs) whose file
        // still exists directly in this batch's folder.
        if (entry.kind == kind && entry.quality == quality && entry.state == DownloadState::Done &&
            FileIsThere(entry.target, request_.paths) &&
            FolderPath(request_.paths.HostPath(entry.target).parent_path()) == folder) {
            return std::move(entry);
        }
    }
    return std::nullopt;
}

void ResultBatch::Skip(size_t row, const DownloadEntry& kept) {
    {
        std::lock_guard lock(mutex_);
        // A skipped row's saved file also goes into the playlist.
        saved_[row] = kept;
    }
    if (events_.skipped) events_.skipped(row, request_.paths.HostPath(kept.target));
}

void ResultBatch::List(size_t row, DownloadEntry entry) {
    {
        std::lock_guard lock(mutex_);
        ++open_;
    }
    // The queue may end the download before Add returns: the count above is already up.
    const auto ended = [self = shared_from_this(), row](const DownloadEntry& listed) {
        self->Ended(row, listed);
    };
    const OrFailure<int64_t> added = queue_.Add(std::move(entry), rows_[row].progress, ended);
    if (const auto* id = std::get_if<int64_t>(&added)) {
        if (events_.listed) events_.listed(row, *id);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The count goes back down when the queue refused the entry, since no end will follow.
        --open_;
    }
    Fail(row, std::get<Failure>(added).reason);
}

void ResultBatch::Ended(size_t row, const DownloadEntry& entry) {
    std::unique_lock lock(mutex_);
    // Only a finished download takes the row's playlist slot; any other end just lowers the open
    // count.
    if (entry.state == DownloadState::Done) saved_[row] = entry;
    --open_;
    WritePlaylistIfOver(lock);
}

void ResultBatch::WritePlaylistIfOver(std::unique_lock<std::mutex>& lock) {
    // Writes only after Run has walked every row and the last listed download has ended, so
    // whichever of those comes last does the write.
    if (!walked_ || open_ > 0 || !request_.playlist) return;
    std::vector<DownloadEntry> entries;
    for (const auto& saved : saved_) {
        // Files removed since they were saved are left out of the playlist.
        if (saved && FileIsThere(saved->target, request_.paths)) entries.push_back(*saved);
    }
    if (entries.empty()) return;
    // Written under the lock: two ends at once must not race their renames with older lists.
    const std::filesystem::path file = PlaylistFile();
    const StepFailure problem = WritePlaylist(file, entries, request_.paths);
    // The playlist event is sent after the lock is released.
    lock.unlock();
    if (events_.playlist) events_.playlist(file, problem);
}

void ResultBatch::Fail(size_t row, const std::string& reason) {
    if (events_.failed) events_.failed(row, reason);
}

}  // namespace tunelark
