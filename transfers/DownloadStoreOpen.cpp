// Opening the list's file, and what happens when it cannot be used as it is.
#include <chrono>
#include <ctime>

#include "platform/XdgFolder.h"
#include "transfers/DownloadStore.h"

namespace tunelark {
namespace {

// The schema this program writes; a file with a higher user_version is a newer program's.
constexpr int64_t kSchemaVersion = 2;
constexpr int kBusyMilliseconds = 5000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS downloads ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " kind INTEGER NOT NULL,"
    " page_link BLOB, quality BLOB, artist BLOB, title BLOB,"
    " target BLOB NOT NULL,"
    " address BLOB,"
    " state INTEGER NOT NULL,"
    " reason TEXT,"
    " done INTEGER NOT NULL DEFAULT 0,"
    " total INTEGER NOT NULL DEFAULT 0,"
    " threads INTEGER NOT NULL DEFAULT 1,"
    " started_ms INTEGER NOT NULL DEFAULT 0,"
    " ended_ms INTEGER NOT NULL DEFAULT 0,"
    " owner_pid INTEGER NOT NULL DEFAULT 0,"
    " owner_started INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS downloads_target ON downloads (target);";

// Version 2: what the check of a saved song or MV measured. A list of version 1 gains the
// columns empty; its entries keep everything else.
constexpr const char* kFormatColumns =
    "ALTER TABLE downloads ADD COLUMN container TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE downloads ADD COLUMN audio_codec TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE downloads ADD COLUMN video_codec TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE downloads ADD COLUMN bit_rate INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE downloads ADD COLUMN sample_rate INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE downloads ADD COLUMN channels INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE downloads ADD COLUMN seconds REAL NOT NULL DEFAULT 0;"
    "ALTER TABLE downloads ADD COLUMN width INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE downloads ADD COLUMN height INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE downloads ADD COLUMN gain_db REAL;"
    "ALTER TABLE downloads ADD COLUMN notes TEXT NOT NULL DEFAULT '';"
    "PRAGMA user_version = 2;";

// Brings a list of `version` up to this program's schema, inside the caller's transaction.
int Upgrade(sqlite3* db, int64_t version) {
    int code = SQLITE_OK;
    if (version < 1) code = SqliteExec(db, kSchema);
    if (code == SQLITE_OK && version < 2) code = SqliteExec(db, kFormatColumns);
    return code;
}

enum class Verdict { Usable, Damaged, Newer, Unavailable };

struct Attempt {
    Verdict verdict = Verdict::Unavailable;
    SqliteConnection db;
    std::string why;
};

bool IsDamage(int code) {
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

Attempt Failed(int code, SqliteConnection db, const std::string& what) {
    const std::string why = what + ": " + SqliteError(db.get());
    return {IsDamage(code) ? Verdict::Damaged : Verdict::Unavailable, nullptr, why};
}

// Sets up a connection: a busy wait for other processes' writes, WAL, and the schema.
Attempt Prepare(SqliteConnection db, bool onDisk) {
    sqlite3_busy_timeout(db.get(), kBusyMilliseconds);
    int code = SQLITE_OK;
    const int64_t version = SqliteNumber(db.get(), "PRAGMA user_version", -1, &code);
    if (code != SQLITE_OK) return Failed(code, std::move(db), "cannot read it");
    if (version > kSchemaVersion) {
        return {Verdict::Newer, nullptr, "it was written by a newer version of this program"};
    }
    if (onDisk) {
        SqliteStatement wal(db.get(), "PRAGMA journal_mode = WAL");
        code = wal.Step();
        if (code != SQLITE_ROW || wal.Bytes(0) != "wal") {
            return Failed(code, std::move(db), "cannot write it");
        }
        SqliteStatement check(db.get(), "PRAGMA integrity_check");
        code = check.Step();
        if (code != SQLITE_ROW) return Failed(code, std::move(db), "cannot check it");
        if (check.Bytes(0) != "ok") {
            return {Verdict::Damaged, nullptr, "it failed its integrity check: " + check.Bytes(0)};
        }
        SqliteExec(db.get(), "PRAGMA synchronous = NORMAL");
        // The last connection to close would fold the WAL into the file and delete it, and the
        // next process to write would make it anew: three syncs of the disk (the file, the WAL's
        // header, the folder) for every run of the terminal. The WAL stays, whole and valid, for
        // the next connection; SQLite folds it in once it grows (every thousand pages).
        (void)sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    if (version < kSchemaVersion) {
        code = SqliteExec(db.get(), "BEGIN IMMEDIATE");
        // Another program may have upgraded the file since it was read above.
        const int64_t now =
            code == SQLITE_OK ? SqliteNumber(db.get(), "PRAGMA user_version", -1, &code) : -1;
        if (code == SQLITE_OK) code = Upgrade(db.get(), now);
        if (code == SQLITE_OK) code = SqliteExec(db.get(), "COMMIT");
        if (code != SQLITE_OK) {
            SqliteExec(db.get(), "ROLLBACK");
            return Failed(code, std::move(db), "cannot write it");
        }
    }
    return {Verdict::Usable, std::move(db), {}};
}

Attempt TryOpen(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int code =
        sqlite3_open_v2(file.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    SqliteConnection db(raw);
    if (code != SQLITE_OK) return Failed(code, std::move(db), "cannot open it");
    // SQLite opens a file this user may not write read-only, without a word; every write would
    // then fail. A list that cannot be written is not the list.
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        return {Verdict::Unavailable, nullptr, "cannot write it: it is read-only for this user"};
    }
    return Prepare(std::move(db), true);
}

// downloads.db -> downloads.db.damaged-20260101-120000, with its WAL and shared-memory files.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::error_code& error) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path aside = file;
    aside += std::string(".damaged-") + stamp;
    for (int n = 2; std::filesystem::exists(aside); ++n) {
        aside = file;
        aside += std::string(".damaged-") + stamp + "-" + std::to_string(n);
    }
    std::filesystem::rename(file, aside, error);
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file;
        side += suffix;
        std::filesystem::path sideAside = aside;
        sideAside += suffix;
        std::error_code ignored;
        if (std::filesystem::exists(side, ignored))
            std::filesystem::rename(side, sideAside, ignored);
    }
    return aside;
}

std::string InMemoryNote(const std::filesystem::path& file, const std::string& why) {
    return "the download list " + file.string() + " is not used (" + why +
           "); it is kept in memory for this run and left as it is";
}

}  // namespace

std::filesystem::path DownloadStore::DefaultFile() {
    return XdgBaseFolder(XdgBase::State, ProcessEnvironment) / "tunelark" / "downloads.db";
}

std::unique_ptr<DownloadStore> DownloadStore::InMemory() {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    Attempt attempt = Prepare(SqliteConnection(raw), false);
    return std::make_unique<DownloadStore>(std::move(attempt.db), true);
}

DownloadStore::Opened DownloadStore::Open(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return {InMemory(), InMemoryNote(file, "cannot make its folder: " + error.message())};
    }
    Attempt attempt = TryOpen(file);
    std::string message;
    if (attempt.verdict == Verdict::Damaged) {
        const std::filesystem::path aside = MoveAside(file, error);
        if (error) {
            return {InMemory(),
                    InMemoryNote(file, attempt.why + "; cannot move it aside: " + error.message())};
        }
        message = "the download list " + file.string() + " could not be used (" + attempt.why +
                  "); it was moved to " + aside.string() + " and a new list started";
        attempt = TryOpen(file);
    }
    if (attempt.verdict != Verdict::Usable) return {InMemory(), InMemoryNote(file, attempt.why)};
    return {std::make_unique<DownloadStore>(std::move(attempt.db), false), message};
}

}  // namespace tunelark
