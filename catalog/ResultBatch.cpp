#include "catalog/ResultBatch.h"

#include <cstdlib>

#include "catalog/CatalogFileNames.h"
#include "catalog/ListHooks.h"
#include "catalog/Playlist.h"
#include "catalog/RowTags.h"
#include "platform/HostPath.h"
#include "text/CodePage.h"
#include "text/TextHelpers.h"

namespace tunelark {
namespace {

// "720p" -> 720; 0 for a label without a number.
int LabelHeight(const Text& label) {
    return std::atoi(label.c_str());
}

// A folder as a path without a trailing separator, so that a file's parent compares equal.
std::filesystem::path FolderPath(const std::filesystem::path& folder) {
    std::filesystem::path normal = folder.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

}  // namespace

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
    return std::make_shared<ResultBatch>(Key{}, queue, std::move(request), std::move(rows),
                                         std::move(events));
}

ResultBatch::ResultBatch(Key, DownloadQueue& queue, BatchRequest request,
                         std::vector<BatchRow> rows, BatchEvents events)
    : queue_(queue),
      request_(std::move(request)),
      rows_(std::move(rows)),
      events_(std::move(events)),
      pacer_(request_.resolveInterval),
      saved_(rows_.size()) {}

std::filesystem::path ResultBatch::PlaylistFile() const {
    Text name = CleanNamePart(request_.keyword);
    if (name.empty()) name = "playlist";
    if (request_.mode == SearchMode::Mv) name += " MV";
    return HostPath(request_.folder) / (GbkToUtf8(name) + ".m3u8");
}

void ResultBatch::Run(std::stop_token stop) {
    for (size_t row = 0; row < rows_.size() && !stop.stop_requested(); ++row) Take(row, stop);
    std::unique_lock lock(mutex_);
    walked_ = !stop.stop_requested();
    WritePlaylistIfOver(lock);
}

void ResultBatch::Take(size_t row, std::stop_token stop) {
    const Text& pageLink = rows_[row].cells[SongColumn::kPageLink];
    if (pageLink.empty()) return Fail(row, "the row has no page link");
    if (!seen_.insert(pageLink).second) {
        if (events_.skipped) events_.skipped(row, {});
        return;
    }
    if (!refusal_.empty()) return Fail(row, refusal_);
    std::optional<DownloadEntry> entry =
        request_.mode == SearchMode::Mv ? MvEntry(row, stop) : SongEntry(row, stop);
    if (entry) List(row, std::move(*entry));
}

std::optional<DownloadEntry> ResultBatch::SongEntry(size_t row, std::stop_token stop) {
    const FoundRow& cells = rows_[row].cells;
    const Text& pageLink = cells[SongColumn::kPageLink];
    if (const auto kept = CompleteHere(pageLink, {})) {
        Skip(row, *kept);
        return std::nullopt;
    }
    Text address = cells.size() > SongColumn::kAddress ? cells[SongColumn::kAddress] : Text();
    if (address.empty()) {
        OrFailure<Text> reply = Ask(
            row,
            [&] {
                return SongAddressRequest(pageLink, request_.services.mvBase, UnixTimeMillis());
            },
            stop);
        if (auto* failure = std::get_if<DownloadFailure>(&reply)) {
            if (failure->kind == FailureKind::Failed) Fail(row, failure->reason);
            return std::nullopt;
        }
        address = ParseSongAddressReply(std::get<Text>(reply));
    }
    if (address.empty()) {
        Fail(row, "no address found for this song");
        return std::nullopt;
    }
    return RowDownloadEntry(
        DownloadKind::Song, pageLink, ResultRowTags(cells), address,
        SongFilePath(request_.folder, cells[SongColumn::kArtist], request_.keyword));
}

std::optional<DownloadEntry> ResultBatch::MvEntry(size_t row, std::stop_token stop) {
    const FoundRow& cells = rows_[row].cells;
    const Text& pageLink = cells[SongColumn::kPageLink];
    OrFailure<Text> reply = Ask(
        row, [&] { return MvAddressRequest(pageLink, request_.services.mvBase, UnixTimeMillis()); },
        stop);
    if (auto* failure = std::get_if<DownloadFailure>(&reply)) {
        if (failure->kind == FailureKind::Failed) Fail(row, failure->reason);
        return std::nullopt;
    }
    const auto chosen =
        NearestQuality(ParseMvAddressReply(std::get<Text>(reply)), request_.quality);
    if (!chosen) {
        Fail(row, "no address found for this MV");
        return std::nullopt;
    }
    if (const auto kept = CompleteHere(pageLink, chosen->label)) {
        Skip(row, *kept);
        return std::nullopt;
    }
    DownloadEntry entry =
        RowDownloadEntry(DownloadKind::Mv, pageLink, ResultRowTags(cells), chosen->address,
                         MvFilePath(request_.folder, chosen->label, request_.keyword));
    entry.quality = chosen->label;
    return entry;
}

OrFailure<Text> ResultBatch::Ask(size_t row, const std::function<AddressRequest()>& request,
                                 std::stop_token stop) {
    while (pacer_.Wait(stop)) {
        AddressReply reply = AskAddressService(request());
        if (stop.stop_requested()) break;
        if (reply.refusal.empty()) {
            refusalsAtSlowest_ = 0;
            return std::move(reply.body);
        }
        if (pacer_.AtSlowest() && ++refusalsAtSlowest_ >= kMostRefusalsAtSlowest) {
            refusal_ = reply.refusal + ", even at one request every " +
                       std::to_string(pacer_.Interval().count() / 1000) + " s";
            return DownloadFailure::Failed(refusal_);
        }
        const auto interval = pacer_.SlowDown();
        if (events_.slowed) events_.slowed(row, interval, reply.refusal);
    }
    return DownloadFailure::Cancelled();
}

std::optional<DownloadEntry> ResultBatch::CompleteHere(const Text& pageLink,
                                                       const Text& quality) const {
    const DownloadKind kind =
        request_.mode == SearchMode::Mv ? DownloadKind::Mv : DownloadKind::Song;
    const std::filesystem::path folder = FolderPath(HostPath(request_.folder));
    for (DownloadEntry& entry : queue_.Store().FindByPageLink(pageLink)) {
        if (entry.kind == kind && entry.quality == quality && entry.state == DownloadState::Done &&
            FileIsThere(entry.target) &&
            FolderPath(HostPath(entry.target).parent_path()) == folder) {
            return std::move(entry);
        }
    }
    return std::nullopt;
}

void ResultBatch::Skip(size_t row, const DownloadEntry& kept) {
    {
        std::lock_guard lock(mutex_);
        saved_[row] = kept;
    }
    if (events_.skipped) events_.skipped(row, HostPath(kept.target));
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
    const int64_t id = queue_.Add(entry, rows_[row].progress, ended);
    if (id > 0) {
        if (events_.listed) events_.listed(row, id);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        --open_;
    }
    Fail(row, queue_.WhyNotAdded(entry));
}

void ResultBatch::Ended(size_t row, const DownloadEntry& entry) {
    std::unique_lock lock(mutex_);
    if (entry.state == DownloadState::Done) saved_[row] = entry;
    --open_;
    WritePlaylistIfOver(lock);
}

void ResultBatch::WritePlaylistIfOver(std::unique_lock<std::mutex>& lock) {
    if (!walked_ || open_ > 0 || !request_.playlist) return;
    std::vector<DownloadEntry> entries;
    for (const auto& saved : saved_) {
        if (saved && FileIsThere(saved->target)) entries.push_back(*saved);
    }
    if (entries.empty()) return;
    // Written under the lock: two ends at once must not race their renames with older lists.
    const std::filesystem::path file = PlaylistFile();
    const std::string problem = WritePlaylist(file, entries);
    lock.unlock();
    if (events_.playlist) events_.playlist(file, problem);
}

void ResultBatch::Fail(size_t row, const std::string& reason) {
    if (events_.failed) events_.failed(row, reason);
}

}  // namespace tunelark
