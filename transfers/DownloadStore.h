#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/ProcessMark.h"
#include "transfers/DownloadEntry.h"
#include "transfers/Sqlite.h"

namespace tunelark {

// The download list on disk: one SQLite file in WAL mode that several processes (the window,
// tunelark-cli) use at once. Each entry names the process that runs or queued it; an entry is
// taken over only inside one write transaction that finds its owner gone, so two processes never
// run the same download. Callable from any thread. A write that fails (a full disk) leaves the
// list as it was and answers why; whoever tells the user says it once (ListWriteProblem).
class DownloadStore final {
public:
    // The file the list lives in: $XDG_STATE_HOME/tunelark/downloads.db, by default
    // ~/.local/state/tunelark/downloads.db.
    [[nodiscard]] static std::filesystem::path DefaultFile();

    struct Opened {
        std::unique_ptr<DownloadStore> store;  // never null
        std::string message;                   // what the user must hear about it; "" for none
    };
    // Opens (or makes) the list at `file`. A file that is not a database or fails its integrity
    // check is renamed aside and a new list started; one written by a newer program, one that
    // stays locked, or a folder that cannot be written gives a list in memory for this run. The
    // message says which.
    [[nodiscard]] static Opened Open(const std::filesystem::path& file);
    // A list that lasts as long as the object.
    [[nodiscard]] static std::unique_ptr<DownloadStore> InMemory();

    DownloadStore(SqliteConnection connection, bool inMemory);
    ~DownloadStore();
    DownloadStore(const DownloadStore&) = delete;
    DownloadStore& operator=(const DownloadStore&) = delete;

    [[nodiscard]] bool InMemoryOnly() const { return inMemory_; }

    struct Added {
        int64_t id = 0;
        bool elsewhere = false;  // the file is being fetched by another running process
        bool reused = false;     // an entry for the same file was taken over
    };
    // Adds `entry` as queued and owned by `owner`; an existing entry for the same file (the
    // target, when it names a file) that no other running process has is taken over with the
    // new details instead, so a file is listed once.
    [[nodiscard]] OrFailure<Added> Add(const DownloadEntry& entry, const ProcessMark& owner);
    [[nodiscard]] std::optional<DownloadEntry> Find(int64_t id) const;
    [[nodiscard]] std::optional<DownloadEntry> FindByTarget(const Text& target) const;
    // Every entry of the song or MV with this page link, newest first.
    [[nodiscard]] std::vector<DownloadEntry> FindByPageLink(const Text& pageLink) const;
    // Every entry, newest first.
    [[nodiscard]] std::vector<DownloadEntry> All() const;

    // Makes `owner` the entry's owner unless another running process owns it; whether it is
    // `owner`'s now (false for an entry not listed).
    [[nodiscard]] OrFailure<bool> Claim(int64_t id, const ProcessMark& owner);
    // Takes every queued or running entry whose owner is gone (a closed or killed program);
    // their ids, oldest first. All or none.
    [[nodiscard]] OrFailure<std::vector<int64_t>> ClaimOrphans(const ProcessMark& owner);
    // Writes everything of the entry but its id.
    [[nodiscard]] StepFailure Update(const DownloadEntry& entry);
    [[nodiscard]] StepFailure SaveProgress(int64_t id, int64_t done, int64_t total);
    [[nodiscard]] StepFailure Remove(int64_t id);

    // Changes when another connection has written the file since the last call's answer.
    [[nodiscard]] int64_t DataVersion() const;

private:
    using Lock = std::lock_guard<std::mutex>;
    [[nodiscard]] std::vector<DownloadEntry> Select(const std::string& where, int64_t id,
                                                    const Text* bytes) const;
    [[nodiscard]] OrFailure<bool> ClaimLocked(int64_t id, const ProcessMark& owner);
    // The statement for `sql`, compiled once and kept: a download's few writes would otherwise
    // spend most of their time compiling. With mutex_ held.
    [[nodiscard]] sqlite3_stmt* Prepared(const std::string& sql) const;
    // Why the `what` write that ended with `code` failed; nothing when it did not. With mutex_
    // held.
    [[nodiscard]] StepFailure WriteFailure(int code, const char* what) const;

    mutable std::mutex mutex_;
    SqliteConnection db_;
    mutable std::map<std::string, sqlite3_stmt*> prepared_;
    const bool inMemory_;
};

}  // namespace tunelark
