/*
 * Wraps SQLite statements in two ways: one compiled here and finalized on destruction, or one
 * borrowed from a cache that is reset, with its bindings cleared, on destruction. Binds are
 * skipped on a null statement and Step reports the compile failure, so a chain of binds and then
 * Run yields one code to check.
 */
#include "transfers/Sqlite.h"

namespace tunelark {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    prepareCode_ =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
}

// A null statement gets SQLITE_ERROR as its prepare code, so Step fails without calling SQLite.
SqliteStatement::SqliteStatement(sqlite3_stmt* kept)
    : statement_(kept), prepareCode_(kept ? SQLITE_OK : SQLITE_ERROR), owned_(false) {}

SqliteStatement::~SqliteStatement() {
    if (owned_) {
        sqlite3_finalize(statement_);
    } else if (statement_) {
        // The cached statement goes back finished and with every parameter NULL, so its next user
        // starts fresh.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
    if (statement_) sqlite3_bind_int64(statement_, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view bytes) {
    if (statement_) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before Step.
        sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindText(int index, std::string_view utf8) {
    if (statement_) {
        sqlite3_bind_text64(statement_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindReal(int index, double value) {
    if (statement_) sqlite3_bind_double(statement_, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    if (statement_) sqlite3_bind_null(statement_, index);
    return *this;
}

int SqliteStatement::Step() {
    if (prepareCode_ != SQLITE_OK) return prepareCode_;
    if (!statement_) return SQLITE_MISUSE;
    return sqlite3_step(statement_);
}

// Steps through and discards every row; SQLITE_DONE marks a complete run.
int SqliteStatement::Run() {
    int code = Step();
    while (code == SQLITE_ROW) code = Step();
    return code;
}

int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::Real(int column) const {
    return sqlite3_column_double(statement_, column);
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string SqliteStatement::Bytes(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    // NULL and empty values both give an empty string.
    if (data == nullptr || size <= 0) return {};
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

int SqliteExec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int64_t SqliteNumber(sqlite3* db, const char* sql, int64_t otherwise, int* code) {
    SqliteStatement query(db, sql);
    const int step = query.Step();
    if (code) *code = step == SQLITE_ROW ? SQLITE_OK : step;
    return step == SQLITE_ROW ? query.Int(0) : otherwise;
}

std::string SqliteError(sqlite3* db) {
    // A null connection comes from an open that could not allocate one, so its message is named
    // here.
    return db ? sqlite3_errmsg(db) : "out of memory";
}

}  // namespace tunelark
