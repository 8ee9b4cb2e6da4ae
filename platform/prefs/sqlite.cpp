/*
 * Wraps SQLite's C handles in objects that own them: a connection opens and runs SQL, a statement
 * compiles against it, takes parameters and steps through rows, and a transaction brackets the
 * work. Each handle has one owner, so a move empties its source, and a null handle means closed or
 * not prepared. A statement goes through Prepare, Bind, Step and the column reads, then Reset
 * before the next round.
 */
#include "platform/prefs/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace platform::sqlite {

std::string CodeText(int code) { return sqlite3_errstr(code); }

Database::~Database() { Close(); }

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), openError_(std::move(other.openError_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        db_ = std::exchange(other.db_, nullptr);
        openError_ = std::move(other.openError_);
    }
    return *this;
}

int Database::Open(const std::string& location, OpenOptions options) {
    Close();
    openError_.clear();
    int flags = SQLITE_OPEN_NOMUTEX;
    flags |= options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (options.create && !options.readOnly) flags |= SQLITE_OPEN_CREATE;
    if (options.uri) flags |= SQLITE_OPEN_URI;
    const int rc = sqlite3_open_v2(location.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Even a failed open returns a handle (but out of memory), which
        // holds the reason.
        openError_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // The message is copied first, since closing frees the handle that holds it.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    return rc;
}

void Database::Close() {
    // With statements still unfinalized, close_v2 puts off freeing the connection until the last
    // of them is finalized, so a Statement may outlive its Database.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool Database::IsReadOnly() const { return db_ && sqlite3_db_readonly(db_, "main") == 1; }

int Database::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

void Database::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

std::string Database::Error() const {
    if (db_) return sqlite3_errmsg(db_);
    return openError_.empty() ? "no database" : openError_;
}

int Database::ErrorCode() const { return db_ ? sqlite3_errcode(db_) : SQLITE_MISUSE; }

std::int64_t Database::Changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

std::int64_t Database::LastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

// No connection counts as autocommit, so a Transaction whose database was closed sends no
// ROLLBACK.
bool Database::InAutocommit() const { return !db_ || sqlite3_get_autocommit(db_) != 0; }

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

int Statement::Prepare(Database& db, std::string_view sql, bool persistent) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    // The length is passed, so the text need not end in a zero byte. Only its first statement is
    // compiled; on failure stmt_ stays null.
    return sqlite3_prepare_v3(db.Handle(), sql.data(), static_cast<int>(sql.size()),
                              persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
}

void Statement::Bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::BindBorrowed(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void Statement::Bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }

void Statement::Bind(int index, std::optional<std::int64_t> value) {
    if (value) Bind(index, *value);
    else BindNull(index);
}

void Statement::BindNull(int index) { sqlite3_bind_null(stmt_, index); }

int Statement::Step() { return sqlite3_step(stmt_); }

void Statement::Reset() {
    // sqlite3_reset keeps the bindings, so they are cleared separately; a parameter not bound
    // again then reads as NULL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::Columns() const { return sqlite3_column_count(stmt_); }

int Statement::Type(int column) const { return sqlite3_column_type(stmt_, column); }

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::Double(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::Text(int column) const {
    // Text first, then its size: the call may convert the value, and the size must be that of the
    // converted text. NULL comes back as an empty string; IsNull tells the two apart.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

int Statement::Bytes(int column) const { return sqlite3_column_bytes(stmt_, column); }

// IMMEDIATE takes the write lock now, so a busy database shows here and not at the first write.
Transaction::Transaction(Database& db) : db_(db) { begun_ = db_.Exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!done_ && begun_ == SQLITE_OK && !db_.InAutocommit()) db_.Exec("ROLLBACK");
}

// A COMMIT that fails with SQLITE_BUSY leaves the transaction open: done_ stays false, so Commit
// may be called again, or the destructor rolls back.
int Transaction::Commit() {
    if (begun_ != SQLITE_OK) return begun_;
    const int rc = db_.Exec("COMMIT");
    done_ = rc == SQLITE_OK;
    return rc;
}

}  // namespace platform::sqlite
