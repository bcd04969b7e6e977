/*
 * Keeps download entries in the downloads table behind one mutex that each query and write method
 * takes before it uses the connection or the statement cache. Prepared compiles each exact SQL
 * text once and reuses it. Reads run one SELECT of kColumns under a caller's where clause and turn
 * rows into entries with ReadEntry; writes fill the same columns through BindEntry. Add, Claim and
 * ClaimOrphans check an owner and write inside one BEGIN IMMEDIATE transaction, so no other
 * process changes the row between the check and the write.
 */
#include "transfers/DownloadStore.h"

#include <utility>

namespace tunelark {
namespace {

// Column positions here are the indexes ReadEntry and ReadFormat read, with id at 0 and notes at
// 27. Without the id and shifted by one, they are also the parameters BindEntry fills in kUpdate
// and kInsert, so a column added or moved must change all of them together.
constexpr const char* kColumns =
    "id, kind, page_link, quality, artist, title, target, address, state, reason, done, total, "
    "threads, started_ms, ended_ms, owner_pid, owner_started, container, audio_codec, "
    "video_codec, bit_rate, sample_rate, channels, seconds, width, height, gain_db, notes";
// The id's parameter in kUpdate, one past the 27 columns BindEntry binds.
constexpr int kIdIndex = 28;

// Every column but the id from ?1 on, in kColumns' order; the id in ?28.
constexpr const char* kUpdate =
    "UPDATE downloads SET kind=?1, page_link=?2, quality=?3, artist=?4, title=?5, target=?6, "
    "address=?7, state=?8, reason=?9, done=?10, total=?11, threads=?12, started_ms=?13, "
    "ended_ms=?14, owner_pid=?15, owner_started=?16, container=?17, audio_codec=?18, "
    "video_codec=?19, bit_rate=?20, sample_rate=?21, channels=?22, seconds=?23, width=?24, "
    "height=?25, gain_db=?26, notes=?27 WHERE id=?28";

constexpr const char* kInsert =
    "INSERT INTO downloads (kind, page_link, quality, artist, title, target, address, state, "
    "reason, done, total, threads, started_ms, ended_ms, owner_pid, owner_started, container, "
    "audio_codec, video_codec, bit_rate, sample_rate, channels, seconds, width, height, gain_db, "
    "notes) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,"
    "?22,?23,?24,?25,?26,?27)";

void ReadFormat(const SqliteStatement& row, DownloadEntry& entry) {
    MediaFormat& format = entry.format;
    format.container = row.Bytes(17);
    format.audioCodec = row.Bytes(18);
    format.videoCodec = row.Bytes(19);
    format.bitRate = row.Int(20);
    format.sampleRate = static_cast<int32_t>(row.Int(21));
    format.channels = static_cast<int32_t>(row.Int(22));
    format.seconds = row.Real(23);
    format.width = static_cast<int32_t>(row.Int(24));
    format.height = static_cast<int32_t>(row.Int(25));
    // A NULL gain_db leaves gainDb empty rather than 0.0, matching BindEntry's BindNull, so an
    // entry with no gain has none after a save and reload.
    if (!row.IsNull(26)) entry.gainDb = row.Real(26);
    entry.notes = row.Bytes(27);
}

// Expects a row laid out as kColumns; kind and state come back as the integers BindEntry stored.
DownloadEntry ReadEntry(const SqliteStatement& row) {
    DownloadEntry entry;
    entry.id = row.Int(0);
    entry.kind = static_cast<DownloadKind>(row.Int(1));
    entry.pageLink = row.Bytes(2);
    entry.quality = row.Bytes(3);
    entry.artist = row.Bytes(4);
    entry.title = row.Bytes(5);
    entry.target = row.Bytes(6);
    entry.address = row.Bytes(7);
    entry.state = static_cast<DownloadState>(row.Int(8));
    entry.reason = row.Bytes(9);
    entry.done = row.Int(10);
    entry.total = row.Int(11);
    entry.threads = static_cast<int32_t>(row.Int(12));
    entry.startedMs = row.Int(13);
    entry.endedMs = row.Int(14);
    entry.owner = {row.Int(15), row.Int(16)};
    ReadFormat(row, entry);
    return entry;
}

// Binds every column but the id, from index 1 on, in kColumns' order.
void BindEntry(SqliteStatement& statement, const DownloadEntry& entry) {
    // Columns the schema declares BLOB get Bind, which stores raw bytes; the TEXT ones (reason,
    // container, the codecs, notes) get BindText.
    statement.Bind(1, static_cast<int64_t>(entry.kind))
        .Bind(2, entry.pageLink)
        .Bind(3, entry.quality)
        .Bind(4, entry.artist)
        .Bind(5, entry.title)
        .Bind(6, entry.target)
        .Bind(7, entry.address)
        .Bind(8, static_cast<int64_t>(entry.state))
        .BindText(9, entry.reason)
        .Bind(10, entry.done)
        .Bind(11, entry.total)
        .Bind(12, static_cast<int64_t>(entry.threads))
        .Bind(13, entry.startedMs)
        .Bind(14, entry.endedMs)
        .Bind(15, entry.owner.pid)
        .Bind(16, entry.owner.started);
    const MediaFormat& format = entry.format;
    statement.BindText(17, format.container)
        .BindText(18, format.audioCodec)
        .BindText(19, format.videoCodec)
        .Bind(20, format.bitRate)
        .Bind(21, static_cast<int64_t>(format.sampleRate))
        .Bind(22, static_cast<int64_t>(format.channels))
        .BindReal(23, format.seconds)
        .Bind(24, static_cast<int64_t>(format.width))
        .Bind(25, static_cast<int64_t>(format.height))
        .BindText(27, entry.notes);
    if (entry.gainDb) {
        statement.BindReal(26, *entry.gainDb);
    } else {
        statement.BindNull(26);
    }
}

// A folder target ("...\" or ".../") stands for whatever name the server gives: never the same
// file as another entry's.
bool NamesFile(const Text& target) {
    // For example "a/song.flac" names a file, while "a/" or "C:\Music\" does not; an empty target
    // does not either, so it never matches another entry's.
    return !target.empty() && target.back() != '\\' && target.back() != '/';
}

// Another process than `me` that still runs.
bool OwnedElsewhere(const ProcessMark& owner, const ProcessMark& me) {
    // pid 0 is an entry that no process holds (the schema's default), so it is never owned
    // elsewhere. A mark equal to `me` is ours; any other counts only while IsRunning reports that
    // process alive.
    return owner.pid != 0 && !(owner == me) && IsRunning(owner);
}

// BEGIN IMMEDIATE ... COMMIT, rolled back when not committed.
class WriteTransaction final {
public:
    // The three statements come compiled from the store's cache.
    WriteTransaction(sqlite3_stmt* begin, sqlite3_stmt* commit, sqlite3_stmt* rollback)
        : commit_(commit), rollback_(rollback), code_(Done(SqliteStatement(begin).Run())) {}
    // Rolls back only when BEGIN succeeded and COMMIT did not, so an early return in Add, Claim or
    // ClaimOrphans undoes its writes; a failed BEGIN has nothing to undo.
    ~WriteTransaction() {
        if (code_ == SQLITE_OK && !committed_) SqliteStatement(rollback_).Run();
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    [[nodiscard]] int Begun() const { return code_; }
    int Commit() {
        const int code = Done(SqliteStatement(commit_).Run());
        // A failed COMMIT leaves committed_ false, so the destructor still rolls back.
        committed_ = code == SQLITE_OK;
        return code;
    }

private:
    // SQLITE_OK for a statement that ran to its end.
    static int Done(int code) { return code == SQLITE_DONE ? SQLITE_OK : code; }

    sqlite3_stmt* commit_;
    sqlite3_stmt* rollback_;
    // BEGIN's result, with SQLITE_DONE turned into SQLITE_OK; a statement that failed to compile
    // arrives as nullptr and gives SQLITE_ERROR here.
    int code_;
    bool committed_ = false;
};

}  // namespace

DownloadStore::DownloadStore(SqliteConnection connection, bool inMemory)
    : db_(std::move(connection)), inMemory_(inMemory) {}

// Cached statements are finalized here, before the member db_ is destroyed after this body, so the
// connection is not closed with statements still open.
DownloadStore::~DownloadStore() {
    for (const auto& [sql, statement] : prepared_) sqlite3_finalize(statement);
}

// Keyed by exact SQL text, so Select keeps one statement per where clause. A text that fails to
// compile is not cached; the nullptr it gives becomes SQLITE_ERROR at Step, and the next call
// tries to compile it again.
sqlite3_stmt* DownloadStore::Prepared(const std::string& sql) const {
    if (const auto found = prepared_.find(sql); found != prepared_.end()) return found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_.get(), sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    prepared_.emplace(sql, statement);
    return statement;
}

StepFailure DownloadStore::WriteFailure(int code, const char* what) const {
    // SQLITE_ROW and SQLITE_DONE count as success, so raw Step or Run results can be passed
    // straight in; the message reads the connection's latest error.
    if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return std::nullopt;
    return Failure::Failed(std::string("the download list could not be saved (") + what + ": " +
                           SqliteError(db_.get()) + ")");
}

// Within one write transaction, a target that names a file is looked up first. If another running
// process holds its newest entry, that entry is reported as elsewhere with nothing written;
// otherwise the entry is overwritten under its own id. With no such entry, a row is inserted.
// Example: "/m/a.flac" listed as id 7 with pid 0 gives an UPDATE of row 7 and {7, false, true}.
OrFailure<DownloadStore::Added> DownloadStore::Add(const DownloadEntry& entry,
                                                   const ProcessMark& owner) {
    Lock lock(mutex_);
    WriteTransaction transaction(Prepared("BEGIN IMMEDIATE"), Prepared("COMMIT"),
                                 Prepared("ROLLBACK"));
    if (auto failure = WriteFailure(transaction.Begun(), "add")) return std::move(*failure);
    DownloadEntry fresh = entry;
    fresh.state = DownloadState::Queued;
    fresh.owner = owner;
    Added added;
    if (NamesFile(entry.target)) {
        const auto same = Select("target = ?1", 0, &entry.target);
        if (!same.empty()) {
            if (OwnedElsewhere(same.front().owner, owner)) {
                // Returns before any write; the destructor rolls back the empty transaction.
                return Added{.id = same.front().id, .elsewhere = true, .reused = false};
            }
            fresh.id = same.front().id;
            added.reused = true;
        }
    }
    int code = SQLITE_OK;
    if (fresh.id != 0) {
        SqliteStatement update(Prepared(kUpdate));
        BindEntry(update, fresh);
        update.Bind(kIdIndex, fresh.id);
        code = update.Run();
    } else {
        SqliteStatement insert(Prepared(kInsert));
        BindEntry(insert, fresh);
        code = insert.Run();
        // Read with the mutex and the transaction held, so no other insert on this connection
        // comes between; after a failed insert the id goes unused because WriteFailure returns
        // first.
        fresh.id = sqlite3_last_insert_rowid(db_.get());
    }
    if (auto failure = WriteFailure(code, "add")) return std::move(*failure);
    if (auto failure = WriteFailure(transaction.Commit(), "add")) return std::move(*failure);
    added.id = fresh.id;
    return added;
}

// `where` is pasted into the SQL, so callers pass fixed clauses that use only ?1. Given both
// `bytes` and a nonzero id, the id is bound last and wins. Any code but SQLITE_ROW ends the loop,
// so a failed read gives the rows read before it. Needs mutex_ held.
std::vector<DownloadEntry> DownloadStore::Select(const std::string& where, int64_t id,
                                                 const Text* bytes) const {
    SqliteStatement query(Prepared(std::string("SELECT ") + kColumns + " FROM downloads WHERE " +
                                   where + " ORDER BY id DESC"));
    if (bytes) query.Bind(1, *bytes);
    if (id != 0) query.Bind(1, id);
    std::vector<DownloadEntry> found;
    while (query.Step() == SQLITE_ROW) found.push_back(ReadEntry(query));
    return found;
}

std::optional<DownloadEntry> DownloadStore::Find(int64_t id) const {
    Lock lock(mutex_);
    auto found = Select("id = ?1", id, nullptr);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::optional<DownloadEntry> DownloadStore::FindByTarget(const Text& target) const {
    Lock lock(mutex_);
    auto found = Select("target = ?1", 0, &target);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<DownloadEntry> DownloadStore::FindByPageLink(const Text& pageLink) const {
    Lock lock(mutex_);
    return Select("page_link = ?1", 0, &pageLink);
}

std::vector<DownloadEntry> DownloadStore::All() const {
    Lock lock(mutex_);
    return Select("1", 0, nullptr);
}

// Expects mutex_ and an open write transaction from the caller. An id that is not listed, or one
// held by another running process, gives false with nothing written. Otherwise the owner columns
// are overwritten, even when `owner` already holds the row.
OrFailure<bool> DownloadStore::ClaimLocked(int64_t id, const ProcessMark& owner) {
    SqliteStatement query(Prepared("SELECT owner_pid, owner_started FROM downloads WHERE id = ?1"));
    query.Bind(1, id);
    if (query.Step() != SQLITE_ROW) return false;
    if (OwnedElsewhere({query.Int(0), query.Int(1)}, owner)) return false;
    SqliteStatement update(
        Prepared("UPDATE downloads SET owner_pid = ?1, owner_started = ?2 WHERE id = ?3"));
    update.Bind(1, owner.pid).Bind(2, owner.started).Bind(3, id);
    if (auto failure = WriteFailure(update.Run(), "claim")) return std::move(*failure);
    return true;
}

OrFailure<bool> DownloadStore::Claim(int64_t id, const ProcessMark& owner) {
    Lock lock(mutex_);
    WriteTransaction transaction(Prepared("BEGIN IMMEDIATE"), Prepared("COMMIT"),
                                 Prepared("ROLLBACK"));
    if (auto failure = WriteFailure(transaction.Begun(), "claim")) return std::move(*failure);
    OrFailure<bool> claimed = ClaimLocked(id, owner);
    // Commits only a successful claim. A false answer or a failure leaves the transaction to the
    // destructor's rollback, which for false has nothing to undo.
    if (const bool* taken = std::get_if<bool>(&claimed); taken && *taken) {
        if (auto failure = WriteFailure(transaction.Commit(), "claim")) return std::move(*failure);
    }
    return claimed;
}

OrFailure<std::vector<int64_t>> DownloadStore::ClaimOrphans(const ProcessMark& owner) {
    Lock lock(mutex_);
    WriteTransaction transaction(Prepared("BEGIN IMMEDIATE"), Prepared("COMMIT"),
                                 Prepared("ROLLBACK"));
    if (auto failure = WriteFailure(transaction.Begun(), "claim")) return std::move(*failure);
    // Oldest id first, so the returned ids keep that order.
    SqliteStatement query(
        Prepared("SELECT id, owner_pid, owner_started FROM downloads "
                 "WHERE state IN (0, 1) ORDER BY id"));
    std::vector<int64_t> orphans;
    while (query.Step() == SQLITE_ROW) {
        const ProcessMark holder{query.Int(1), query.Int(2)};
        // Rows `owner` already holds are neither rewritten nor returned; pid 0 and owners that no
        // longer run count as orphans.
        if (!(holder == owner) && !OwnedElsewhere(holder, owner)) orphans.push_back(query.Int(0));
    }
    std::vector<int64_t> taken;
    // Ids are gathered first and claimed after the query has stepped to its end; ClaimLocked
    // checks each owner again within the same transaction.
    for (const int64_t id : orphans) {
        OrFailure<bool> claimed = ClaimLocked(id, owner);
        // One that cannot be written leaves them all to the next start (rolled back).
        if (auto* failure = std::get_if<Failure>(&claimed)) return std::move(*failure);
        if (std::get<bool>(claimed)) taken.push_back(id);
    }
    // All claims become visible together, or none if COMMIT fails.
    if (auto failure = WriteFailure(transaction.Commit(), "claim")) return std::move(*failure);
    return taken;
}

// One statement, so no transaction is opened. An id not in the table changes no row and still
// gives no failure, as with SaveProgress and Remove.
StepFailure DownloadStore::Update(const DownloadEntry& entry) {
    Lock lock(mutex_);
    SqliteStatement update(Prepared(kUpdate));
    BindEntry(update, entry);
    update.Bind(kIdIndex, entry.id);
    return WriteFailure(update.Run(), "update");
}

StepFailure DownloadStore::SaveProgress(int64_t id, int64_t done, int64_t total) {
    Lock lock(mutex_);
    SqliteStatement update(Prepared("UPDATE downloads SET done = ?1, total = ?2 WHERE id = ?3"));
    update.Bind(1, done).Bind(2, total).Bind(3, id);
    return WriteFailure(update.Run(), "progress");
}

StepFailure DownloadStore::Remove(int64_t id) {
    Lock lock(mutex_);
    SqliteStatement remove(Prepared("DELETE FROM downloads WHERE id = ?1"));
    remove.Bind(1, id);
    return WriteFailure(remove.Run(), "remove");
}

int64_t DownloadStore::DataVersion() const {
    Lock lock(mutex_);
    return SqliteNumber(db_.get(), "PRAGMA data_version", 0);
}

}  // namespace tunelark
