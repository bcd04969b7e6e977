#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tunelark {

// Thin RAII over the SQLite C interface: a connection and its prepared statements.

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;

// One prepared statement. Binding indices start at 1, column indices at 0. A statement that did
// not compile steps to its error code.
class SqliteStatement final {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    // Uses a statement kept elsewhere (a cache): reset and cleared at the end, not finalized.
    explicit SqliteStatement(sqlite3_stmt* kept);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int index, int64_t value);
    // Bound as a blob, byte for byte: the texts are GBK.
    SqliteStatement& Bind(int index, std::string_view bytes);
    SqliteStatement& BindText(int index, std::string_view utf8);
    SqliteStatement& BindReal(int index, double value);
    SqliteStatement& BindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Steps to the end; the last code (SQLITE_DONE when all went well).
    int Run();

    [[nodiscard]] int64_t Int(int column) const;
    [[nodiscard]] std::string Bytes(int column) const;
    [[nodiscard]] double Real(int column) const;
    [[nodiscard]] bool IsNull(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
    int prepareCode_ = SQLITE_OK;
    bool owned_ = true;
};

// Runs statements that return nothing of interest; the result code.
int SqliteExec(sqlite3* db, const char* sql);

// The first row's first column of a query as a number, or `otherwise` (with `code` set to the
// failure) when there is none.
int64_t SqliteNumber(sqlite3* db, const char* sql, int64_t otherwise, int* code = nullptr);

// The connection's last error, for a message.
[[nodiscard]] std::string SqliteError(sqlite3* db);

}  // namespace tunelark
