#pragma once
// RAII wrappers over SQLite's C handles: a database connection, a prepared
// statement and a transaction, used by every SQLite store (the progress
// store, the analytics outbox, the collector's store). No sqlite3_close or
// sqlite3_finalize by hand at each exit; a transaction that is not
// committed rolls back when it goes.
//
// Errors are SQLite's result codes (compare them with sqlite3.h's), kept
// with the connection's message text at the time (Error()); nothing here
// logs or throws. Threading: a Database and its statements belong to one
// thread at a time (the caller serialises), as SQLite's connections do.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::sqlite {

/// SQLite's English text for a result code ("database is locked").
std::string CodeText(int code);

struct OpenOptions {
    bool create = true;     ///< create the file when missing (never when read-only)
    bool readOnly = false;
    bool uri = false;       ///< the location is a "file:" URI with open parameters
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Opens the file at `location` (":memory:" for a private in-memory
    /// database). SQLITE_OK or the code of the failure; a failed open leaves
    /// no handle, and Error() says why it failed.
    int Open(const std::string& location, OpenOptions options = {});
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    sqlite3* Handle() const { return db_; }
    /// SQLite opens a file it may not write read-only without saying so.
    bool IsReadOnly() const;

    /// Runs one or more statements without results.
    int Exec(const char* sql);
    void SetBusyTimeout(int milliseconds);
    /// The connection's last error message (or why it could not be opened).
    std::string Error() const;
    /// The result code of the connection's last failure.
    int ErrorCode() const;
    /// Rows changed by the last INSERT, UPDATE or DELETE.
    std::int64_t Changes() const;
    std::int64_t LastInsertRowId() const;
    /// False while a transaction is open.
    bool InAutocommit() const;

private:
    sqlite3* db_ = nullptr;
    std::string openError_;
};

class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// Compiles `sql` on `db`; `persistent` for a statement kept for the
    /// connection's life. SQLITE_OK or the code of the failure.
    int Prepare(Database& db, std::string_view sql, bool persistent = false);
    bool IsPrepared() const { return stmt_ != nullptr; }

    /// Parameters count from 1, as in SQLite. Text is copied.
    void Bind(int index, std::string_view text);
    /// Text that is not copied: it must stay as it is until the statement
    /// is reset.
    void BindBorrowed(int index, std::string_view text);
    void Bind(int index, std::int64_t value);
    void Bind(int index, std::optional<std::int64_t> value);
    void BindNull(int index);

    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    /// Ready to run again with new parameters (bindings cleared).
    void Reset();

    int Columns() const;
    /// SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int Type(int column) const;
    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    double Double(int column) const;
    std::string Text(int column) const;
    /// Size of a text or blob value.
    int Bytes(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

/// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless Commit()
/// succeeded (or SQLite already ended the transaction itself).
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    /// The code BEGIN returned.
    int Begun() const { return begun_; }
    bool ok() const { return begun_ == 0; }
    /// SQLITE_OK once committed, else the code of the failure (rolled back
    /// when the transaction goes).
    int Commit();

private:
    Database& db_;
    int begun_ = 1;
    bool done_ = false;
};

}  // namespace platform::sqlite
