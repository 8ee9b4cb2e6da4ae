#include "platform/analyticsclients/outbox.h"

#include <sqlite3.h>

#include <ctime>
#include <ostream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/analyticsclients/install_id.h"
#include "platform/core/debug.h"
#include "platform/prefs/database_file.h"

namespace platform {
namespace {

// Same durability as the prefs store: a commit is in the WAL file when
// sqlite3_step returns, which survives the process being killed.
constexpr const char* kPragmas =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;";
constexpr int kBusyTimeoutMs = 2000;

// install and version came later: an outbox from before gets them as empty
// columns (see AddLaterColumns), and its rows read with the folder's
// install identifier and no version.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS events("
    "id INTEGER PRIMARY KEY, service TEXT NOT NULL, session TEXT NOT NULL, seq INTEGER NOT NULL, "
    "time TEXT NOT NULL, event TEXT NOT NULL, number INTEGER, install TEXT, version TEXT)";
constexpr const char* kLaterColumns[] = {"install", "version"};
constexpr const char* kInsert =
    "INSERT INTO events(service, session, seq, time, event, number, install, version) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kOldest =
    "SELECT id, service, session, seq, time, event, number, install, version FROM events ORDER BY id LIMIT ?1";
// The same from an outbox that has not been opened since the columns came.
constexpr const char* kOldestBefore =
    "SELECT id, service, session, seq, time, event, number, NULL, NULL FROM events ORDER BY id LIMIT ?1";
constexpr const char* kClear = "DELETE FROM events";
constexpr const char* kDelete = "DELETE FROM events WHERE id = ?1";
constexpr const char* kDropOldest = "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?1)";
constexpr const char* kCount = "SELECT COUNT(*) FROM events";

std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

// Whether the events table has `column`.
bool HasColumn(sqlite3* db, const char* column) {
    sqlite3_stmt* info = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(events)", -1, &info, nullptr) == SQLITE_OK)
        while (!found && sqlite3_step(info) == SQLITE_ROW) found = ColumnText(info, 1) == column;
    sqlite3_finalize(info);
    return found;
}

// A row; one stored before events carried an install identifier belongs to
// this data folder's install.
OutboxEvent Row(sqlite3_stmt* s, const std::string& folderInstall) {
    OutboxEvent e;
    e.id = sqlite3_column_int64(s, 0);
    e.service = ColumnText(s, 1);
    e.session = ColumnText(s, 2);
    e.seq = sqlite3_column_int64(s, 3);
    e.time = ColumnText(s, 4);
    e.event = ColumnText(s, 5);
    if (sqlite3_column_type(s, 6) != SQLITE_NULL) e.number = sqlite3_column_int64(s, 6);
    e.install = sqlite3_column_type(s, 7) != SQLITE_NULL ? ColumnText(s, 7) : folderInstall;
    if (sqlite3_column_type(s, 8) != SQLITE_NULL) e.version = ColumnText(s, 8);
    return e;
}

// Commits on destruction unless told otherwise; rolls back when not committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) {
        ok_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool ok() const { return ok_; }
    bool Commit() {
        if (!ok_) return false;
        ok_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        done_ = ok_;
        return ok_;
    }
    ~Transaction() {
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_;
    bool ok_ = false;
    bool done_ = false;
};

}  // namespace

std::string OutboxEvent::ToJson() const {
    nlohmann::ordered_json j;
    j["service"] = service;
    j["session"] = session;
    j["seq"] = seq;
    j["time"] = time;
    j["event"] = event;
    if (number) j["number"] = *number;
    j["install"] = install;
    if (version) j["version"] = *version;
    // Names are the game's own, but a damaged file may hold any bytes:
    // invalid UTF-8 is replaced rather than thrown on.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

AnalyticsOutbox::OpenOutcome AnalyticsOutbox::Classify(int sqliteCode) {
    switch (sqliteCode & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return OpenOutcome::Damaged;
        default: return OpenOutcome::Unavailable;
    }
}

std::unique_ptr<AnalyticsOutbox> AnalyticsOutbox::InMemory(OutboxOptions options) {
    std::unique_ptr<AnalyticsOutbox> outbox(new AnalyticsOutbox(options));
    outbox->installId_ = RandomHexId();
    std::string error;
    if (outbox->OpenDatabase(":memory:", error) != OpenOutcome::Ok)
        Debug::LogError("Analytics outbox: cannot open a database in memory (" + error +
                        "); events are not kept");
    return outbox;
}

std::unique_ptr<AnalyticsOutbox> AnalyticsOutbox::Open(const std::filesystem::path& dataDir, OutboxOptions options) {
    std::unique_ptr<AnalyticsOutbox> outbox = OpenFile(dataDir, options);
    // The folder's install even when its outbox could not be used.
    outbox->installId_ = InstallId::ForDataFolder(dataDir);
    return outbox;
}

std::unique_ptr<AnalyticsOutbox> AnalyticsOutbox::OpenFile(const std::filesystem::path& dataDir, OutboxOptions options) {
    const std::filesystem::path path = dataDir / kFileName;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Debug::LogError("Analytics outbox: cannot create the data folder " + dataDir.string() + " (" + ec.message() +
                        "); events are kept in memory for this run");
        return InMemory(options);
    }
    std::unique_ptr<AnalyticsOutbox> outbox(new AnalyticsOutbox(options));
    std::string error;
    OpenOutcome outcome = outbox->OpenDatabase(path.string(), error);
    if (outcome == OpenOutcome::Damaged) {
        std::string moveError;
        const std::filesystem::path aside = MoveDatabaseAside(path, moveError);
        if (aside.empty()) {
            Debug::LogError("Analytics outbox: " + path.string() + " is damaged (" + error +
                            ") and could not be moved aside (" + moveError + "); events are kept in memory for this run");
            return InMemory(options);
        }
        Debug::LogError("Analytics outbox: " + path.string() + " is damaged (" + error + "); moved it to " +
                        aside.string() + " and started a new one");
        outcome = outbox->OpenDatabase(path.string(), error);
    }
    if (outcome != OpenOutcome::Ok) {
        Debug::LogError("Analytics outbox: cannot open " + path.string() + " (" + error +
                        "); events are kept in memory for this run");
        return InMemory(options);
    }
    outbox->path_ = path;
    return outbox;
}

AnalyticsOutbox::~AnalyticsOutbox() {
    // A last try for the events the database refused during the run.
    if (db_ && !pending_.empty()) {
        std::vector<std::int64_t> ids;
        std::int64_t dropped = 0;
        if (const int rc = StorePending(ids, dropped); rc != SQLITE_OK)
            Debug::LogError("Analytics outbox: " + std::to_string(pending_.size()) +
                            " events could not be stored before the end of the run (" + sqlite3_errstr(rc) +
                            ") and are lost");
    }
    CloseDatabase();
}

void AnalyticsOutbox::CloseDatabase() {
    for (sqlite3_stmt** s : {&insert_, &oldest_, &delete_, &dropOldest_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

AnalyticsOutbox::OpenOutcome AnalyticsOutbox::OpenDatabase(const std::string& location, std::string& error) {
    CloseDatabase();
    count_ = 0;
    int rc = sqlite3_open_v2(location.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    auto fail = [&](OpenOutcome outcome) {
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        CloseDatabase();
        return outcome;
    };
    if (rc != SQLITE_OK) return fail(Classify(rc));
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    // Read-only checks first, so a file that is then moved aside is left as
    // it was found.
    sqlite3_stmt* check = nullptr;
    if ((rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr)) != SQLITE_OK) return fail(Classify(rc));
    rc = sqlite3_step(check);
    const std::string verdict = rc == SQLITE_ROW ? ColumnText(check, 0) : "";
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return fail(Classify(rc));
    if (verdict != "ok") {
        CloseDatabase();
        error = "integrity check: " + verdict;
        return OpenOutcome::Damaged;
    }

    if ((rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(Classify(rc));
    // An outbox from before the install and version columns keeps its rows
    // and gains the columns, empty.
    for (const char* column : kLaterColumns)
        if (!HasColumn(db_, column)) {
            const std::string add = std::string("ALTER TABLE events ADD COLUMN ") + column + " TEXT";
            if ((rc = sqlite3_exec(db_, add.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(Classify(rc));
        }
    // An "events" table of another shape fails these with SQLITE_ERROR: not
    // ours to use, so treated as damaged.
    auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
        rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        return rc == SQLITE_OK;
    };
    auto schemaFail = [&] { return fail((rc & 0xff) == SQLITE_ERROR ? OpenOutcome::Damaged : Classify(rc)); };
    if (!prepare(kInsert, &insert_) || !prepare(kOldest, &oldest_) || !prepare(kDelete, &delete_) ||
        !prepare(kDropOldest, &dropOldest_))
        return schemaFail();
    if ((rc = sqlite3_exec(db_, kPragmas, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(Classify(rc));

    sqlite3_stmt* count = nullptr;
    if (!prepare(kCount, &count)) return schemaFail();
    rc = sqlite3_step(count);
    if (rc == SQLITE_ROW) count_ = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    if (rc != SQLITE_ROW) return fail(Classify(rc));
    return OpenOutcome::Ok;
}

bool AnalyticsOutbox::Append(OutboxEvent& event) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    // The events the database refused before go first, in one transaction
    // with this one: all of them are stored, in order, or none is.
    pending_.push_back(event);
    if (static_cast<std::int64_t>(pending_.size()) > options_.maxRows) pending_.erase(pending_.begin());
    std::vector<std::int64_t> ids;
    std::int64_t dropped = 0;
    const int rc = StorePending(ids, dropped);
    if (rc != SQLITE_OK) {
        if (warnedKinds_.insert(rc & 0xff).second)
            Debug::LogError("Analytics outbox: could not store the event '" + event.event + "' (" +
                            sqlite3_errstr(rc) + "); it is kept in memory and stored with the next event the " +
                            "outbox can take, as is any later one refused for this reason");
        return false;
    }
    event.id = ids.back();
    pending_.clear();
    count_ += static_cast<std::int64_t>(ids.size()) - dropped;
    if (dropped > 0 && !warnedFull_) {
        warnedFull_ = true;
        Debug::LogWarning("Analytics outbox: " + std::to_string(options_.maxRows) +
                          " events are waiting, its limit; the oldest are dropped to make room for new ones");
    }
    return true;
}

int AnalyticsOutbox::StorePending(std::vector<std::int64_t>& ids, std::int64_t& dropped) {
    Transaction transaction(db_);
    if (!transaction.ok()) return sqlite3_errcode(db_);
    const auto n = static_cast<std::int64_t>(pending_.size());
    if (count_ + n > options_.maxRows) {
        sqlite3_bind_int64(dropOldest_, 1, count_ + n - options_.maxRows);
        const int rc = sqlite3_step(dropOldest_);
        sqlite3_reset(dropOldest_);
        if (rc != SQLITE_DONE) return rc;
        dropped = sqlite3_changes64(db_);
    }
    for (const OutboxEvent& e : pending_) {
        sqlite3_bind_text(insert_, 1, e.service.data(), static_cast<int>(e.service.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 2, e.session.data(), static_cast<int>(e.session.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert_, 3, e.seq);
        sqlite3_bind_text(insert_, 4, e.time.data(), static_cast<int>(e.time.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 5, e.event.data(), static_cast<int>(e.event.size()), SQLITE_STATIC);
        if (e.number)
            sqlite3_bind_int64(insert_, 6, *e.number);
        else
            sqlite3_bind_null(insert_, 6);
        sqlite3_bind_text(insert_, 7, e.install.data(), static_cast<int>(e.install.size()), SQLITE_STATIC);
        if (e.version)
            sqlite3_bind_text(insert_, 8, e.version->data(), static_cast<int>(e.version->size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(insert_, 8);
        const int rc = sqlite3_step(insert_);
        sqlite3_reset(insert_);
        sqlite3_clear_bindings(insert_);
        if (rc != SQLITE_DONE) return rc;
        ids.push_back(sqlite3_last_insert_rowid(db_));
    }
    if (!transaction.Commit()) return sqlite3_errcode(db_);
    return SQLITE_OK;
}

std::vector<OutboxEvent> AnalyticsOutbox::Select(sqlite3_stmt* statement, std::int64_t limit) const {
    std::vector<OutboxEvent> out;
    sqlite3_bind_int64(statement, 1, limit);
    while (sqlite3_step(statement) == SQLITE_ROW) out.push_back(Row(statement, installId_));
    sqlite3_reset(statement);
    return out;
}

std::vector<OutboxEvent> AnalyticsOutbox::Oldest(std::size_t limit) const {
    std::lock_guard lock(mutex_);
    if (!db_ || limit == 0) return {};
    return Select(oldest_, static_cast<std::int64_t>(limit));
}

std::vector<OutboxEvent> AnalyticsOutbox::All() const {
    std::lock_guard lock(mutex_);
    if (!db_) return {};
    return Select(oldest_, -1);  // LIMIT -1: no limit
}

std::int64_t AnalyticsOutbox::Delete(const std::vector<std::int64_t>& ids) {
    std::lock_guard lock(mutex_);
    if (!db_ || ids.empty()) return 0;
    Transaction transaction(db_);
    if (!transaction.ok()) return 0;
    std::int64_t removed = 0;
    for (std::int64_t id : ids) {
        sqlite3_bind_int64(delete_, 1, id);
        const int rc = sqlite3_step(delete_);
        sqlite3_reset(delete_);
        if (rc != SQLITE_DONE) return 0;  // rolled back: the rows stay and go again
        removed += sqlite3_changes64(db_);
    }
    if (!transaction.Commit()) return 0;
    count_ -= removed;
    return removed;
}

std::int64_t AnalyticsOutbox::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool AnalyticsOutbox::Dump(const std::filesystem::path& dataDir, std::ostream& out, std::string& error) {
    const std::filesystem::path path = dataDir / kFileName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Read only: an outbox no game of this version has opened yet is
        // shown as it will be sent.
        const bool before = !HasColumn(db, kLaterColumns[0]);
        rc = sqlite3_prepare_v2(db, before ? kOldestBefore : kOldest, -1, &select, nullptr);
    }
    if (rc == SQLITE_OK) {
        const std::string install = InstallId::Read(dataDir).value_or(std::string());
        sqlite3_bind_int64(select, 1, -1);
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) out << Row(select, install).ToJson() << '\n';
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) error = path.string() + " cannot be read as an analytics outbox (" + sqlite3_errmsg(db) + ")";
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

bool AnalyticsOutbox::Clear() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    if (!db_) return true;
    if (sqlite3_exec(db_, kClear, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Debug::LogError(std::string("Analytics outbox: could not delete the waiting events (") + sqlite3_errmsg(db_) + ")");
        return false;
    }
    count_ = 0;
    // The rows' bytes leave the file and its log too, not only the table.
    sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    return true;
}

}  // namespace platform
