#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/MediaAddresses.h"
#include "catalog/ResolvePacer.h"
#include "catalog/Rows.h"
#include "platform/Failure.h"
#include "platform/ServiceConfig.h"
#include "transfers/DownloadQueue.h"

namespace tunelark {

// Several results downloaded in one step: each row's address asked for at a pace the service
// accepts, then the download put on the queue, which runs them under its limit. A row whose
// file the list has complete in the folder, and that is still there, is skipped; the same
// result twice is fetched once. Once every download has ended an M3U playlist names the files
// in the rows' order.
struct BatchRequest {
    SearchMode mode = SearchMode::Music;  // songs, or MVs
    Text keyword;                         // names the files and the playlist
    Text folder;                          // the download folder as the user wrote it
    Text quality;  // MVs: the label wanted; the nearest lower one where an MV lacks it
    std::chrono::milliseconds resolveInterval{500};
    // Address requests under way at once, at most (their starts still one interval apart):
    // with no interval, the next rows' addresses come while the first ones download.
    int32_t resolvesAtOnce = 3;
    bool playlist = true;
    ServiceConfig services;
    PathMap paths;  // where the folder and the files are, when they name a drive
};

struct BatchRow {
    FoundRow cells;             // as the search found it; a song's address cell may be filled
    ProgressCallback progress;  // the row's own view of its download (optional)
};

// What becomes of the rows. Told from the thread that runs the batch, except `playlist`, which
// may come from the queue's.
struct BatchEvents {
    // Complete here already (nothing is fetched), or the same result as an earlier row.
    std::function<void(size_t row, const std::filesystem::path& file)> skipped;
    std::function<void(size_t row, int64_t id)> listed;
    // Nothing was listed for the row, and why (UTF-8).
    std::function<void(size_t row, const std::string& reason)> failed;
    // The service refused the request for `row`: from now on one goes out every `interval`, and
    // the row's is asked again.
    std::function<void(size_t row, std::chrono::milliseconds interval, const std::string& why)>
        slowed;
    // The playlist was written, or `problem` says why it could not be.
    std::function<void(const std::filesystem::path& file, const StepFailure& problem)> playlist;
};

class ResultBatch final : public std::enable_shared_from_this<ResultBatch> {
    struct Key {};  // only Make makes one: the queue's callbacks keep it alive through shared_ptr

public:
    // Refused this many times in a row at the slowest pace, the service is not asked again.
    static constexpr int kMostRefusalsAtSlowest = 3;

    [[nodiscard]] static std::shared_ptr<ResultBatch> Make(DownloadQueue& queue,
                                                           BatchRequest request,
                                                           std::vector<BatchRow> rows,
                                                           BatchEvents events);
    ResultBatch(Key, DownloadQueue& queue, BatchRequest request, std::vector<BatchRow> rows,
                BatchEvents events);
    ResultBatch(const ResultBatch&) = delete;
    ResultBatch& operator=(const ResultBatch&) = delete;

    // Takes the rows: their addresses asked for ahead on threads of its own (joined before it
    // returns), each row listed in the list's order on the calling thread. A stop ends it between
    // requests; what was listed stays listed, and no playlist is written.
    void Run(std::stop_token stop);
    // Where the playlist goes: "<keyword>.m3u8" in the folder ("<keyword> MV.m3u8" for MVs).
    [[nodiscard]] std::filesystem::path PlaylistFile() const;

private:
    // What taking a row came to, before it is listed.
    struct Prepared {
        enum class Outcome { Pending, Listable, Skipped, Same, Failed, Stopped };
        Outcome outcome = Outcome::Pending;
        DownloadEntry entry;  // Listable: the download; Skipped: the list's entry of the file
        std::string reason;   // Failed
    };

    // The same result as an earlier row is marked before anything is asked.
    void MarkRepeats();
    // A resolving thread: takes the next row not yet taken until none is left or `stop`.
    void PrepareRows(std::stop_token stop);
    [[nodiscard]] Prepared Prepare(size_t row, std::stop_token stop);
    [[nodiscard]] Prepared SongEntry(size_t row, std::stop_token stop);
    [[nodiscard]] Prepared MvEntry(size_t row, std::stop_token stop);
    // What a failed request leaves of a row: stopped, or failed with the reason.
    [[nodiscard]] static Prepared Unanswered(const Failure& failure);
    // The row's outcome once a resolving thread has it; Stopped at a stop.
    [[nodiscard]] Prepared WaitFor(size_t row, std::stop_token stop);
    void Tell(size_t row, Prepared prepared);
    // The row's download as it would be listed, without an address (an MV in the quality asked
    // for).
    [[nodiscard]] DownloadEntry PlannedEntry(size_t row) const;
    // The service's answer at the batch's pace; a refusal slows the pace and asks again.
    [[nodiscard]] OrFailure<Text> Ask(size_t row, const std::function<AddressRequest()>& request,
                                      std::stop_token stop);
    // The list's complete entry of this result in the folder, whose file is there.
    [[nodiscard]] std::optional<DownloadEntry> CompleteHere(const Text& pageLink,
                                                            const Text& quality) const;
    void Skip(size_t row, const DownloadEntry& kept);
    void List(size_t row, DownloadEntry entry);
    void Ended(size_t row, const DownloadEntry& entry);
    void WritePlaylistIfOver(std::unique_lock<std::mutex>& lock);
    void Fail(size_t row, const std::string& reason);

    DownloadQueue& queue_;
    const BatchRequest request_;
    const std::vector<BatchRow> rows_;
    const BatchEvents events_;
    ResolvePacer pacer_;

    std::mutex preparing_;  // guards what the resolving threads share
    std::condition_variable_any prepared_;
    std::vector<Prepared> rowsPrepared_;
    size_t nextRow_ = 0;  // the next row a resolving thread takes
    int refusalsAtSlowest_ = 0;
    std::string refusal_;  // set once the service is no longer asked

    std::mutex mutex_;
    std::vector<std::optional<DownloadEntry>> saved_;  // by row: the entry of its file
    int32_t open_ = 0;                                 // listed downloads not yet ended
    bool walked_ = false;                              // every row taken, no stop
};

// The quality to take of an MV for `wanted`: that label, else the nearest lower one, else the
// lowest there is; nullopt when there is none.
[[nodiscard]] std::optional<MvQuality> NearestQuality(const std::vector<MvQuality>& found,
                                                      const Text& wanted);

}  // namespace tunelark
