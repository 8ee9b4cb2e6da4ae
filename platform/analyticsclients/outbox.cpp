/*
 * Keeps events in an SQLite table and hands them back oldest first. OpenFile tries the data
 * folder's file, sets a damaged one aside for a single second try, and otherwise falls back to a
 * database in memory. Append adds to pending_ and StorePending writes that whole list in one
 * transaction, so refused events wait there for the next Append or the destructor. Reading removes
 * nothing: rows stay until Delete gets their ids, room is needed or Clear runs. The instance's
 * public calls hold mutex_ while they use the connection, its statements, pending_ and count_.
 */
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

// install and version came later: an outbox from before gets them as empty
// columns (see AddLaterColumns), and its rows read with the folder's
// install identifier and no version.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS events("
    "id INTEGER PRIMARY KEY, service TEXT NOT NULL, session TEXT NOT NULL, seq INTEGER NOT NULL, "
    "time TEXT NOT NULL, event TEXT NOT NULL, number INTEGER, install TEXT, version TEXT)";
constexpr const char* kLaterColumns[] = {"install", "version"};
// The parameter numbers are the positions StorePending binds, so a change here needs the same
// change there.
constexpr const char* kInsert =
    "INSERT INTO events(service, session, seq, time, event, number, install, version) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
// Row reads these columns by position, 0 to 8. The variant below selects NULL for the last two so
// that the positions stay the same.
constexpr const char* kOldest =
    "SELECT id, service, session, seq, time, event, number, install, version FROM events ORDER BY id LIMIT ?1";
// The same from an outbox that has not been opened since the columns came.
constexpr const char* kOldestBefore =
    "SELECT id, service, session, seq, time, event, number, NULL, NULL FROM events ORDER BY id LIMIT ?1";
constexpr const char* kClear = "DELETE FROM events";
constexpr const char* kDelete = "DELETE FROM events WHERE id = ?1";
// The subquery picks the oldest ids, because a default SQLite build accepts no ORDER BY or LIMIT
// on DELETE itself.
constexpr const char* kDropOldest = "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?1)";
constexpr const char* kCount = "SELECT COUNT(*) FROM events";

// Whether the events table has `column`.
bool HasColumn(sqlite::Database& db, const char* column) {
    sqlite::Statement info;
    bool found = false;
    // table_info gives one row per column of the table, with the column's name at index 1.
    if (info.Prepare(db, "PRAGMA table_info(events)") == SQLITE_OK)
        while (!found && info.Step() == SQLITE_ROW) found = info.Text(1) == column;
    return found;
}

// A row; one stored before events carried an install identifier belongs to
// this data folder's install.
OutboxEvent Row(const sqlite::Statement& s, const std::string& folderInstall) {
    OutboxEvent e;
    e.id = s.Int(0);
    e.service = s.Text(1);
    e.session = s.Text(2);
    e.seq = s.Int(3);
    e.time = s.Text(4);
    e.event = s.Text(5);
    // A NULL leaves number unset, which keeps an event logged without a number apart from one
    // logged with 0.
    if (!s.IsNull(6)) e.number = s.Int(6);
    e.install = !s.IsNull(7) ? s.Text(7) : folderInstall;
    if (!s.IsNull(8)) e.version = s.Text(8);
    return e;
}

}  // namespace

std::string OutboxEvent::ToJson() const {
    // The ordered variant writes members in the order they are set here; the plain json type would
    // sort them by name.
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

const char* AnalyticsOutbox::Schema() { return kCreateTable; }

const char* AnalyticsOutbox::InsertSql() { return kInsert; }

// Decides the fate of the file: OpenFile moves it aside only for Damaged, while Unavailable leaves
// it where it is.
AnalyticsOutbox::OpenOutcome AnalyticsOutbox::Classify(int sqliteCode) {
    return IsDamage(sqliteCode) ? OpenOutcome::Damaged : OpenOutcome::Unavailable;
}

// If even this database cannot be opened, the object is still returned, closed: Append then
// returns false and the readers return nothing.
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
    // Must run before the identifier is fetched, since it creates the folder the identifier is
    // stored in. A fallback outbox arrives with a random identifier, which the next step
    // overwrites.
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
        // OpenDatabase has closed its connection by the time it reports Damaged, so this outbox no
        // longer has the file open when it is moved.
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
    // Also catches a failed second try after the move; there is no third, whatever its outcome.
    if (outcome != OpenOutcome::Ok) {
        Debug::LogError("Analytics outbox: cannot open " + path.string() + " (" + error +
                        "); events are kept in memory for this run");
        return InMemory(options);
    }
    // Set only once the file is in use, because IsPersistent goes by this path.
    outbox->path_ = path;
    return outbox;
}

// Takes no lock, so other threads must be done with the outbox by now. The statements are declared
// after db_ and so are destroyed before it.
AnalyticsOutbox::~AnalyticsOutbox() {
    // A last try for the events the database refused during the run.
    if (db_.IsOpen() && !pending_.empty()) {
        std::vector<std::int64_t> ids;
        std::int64_t dropped = 0;
        if (const int rc = StorePending(ids, dropped); rc != SQLITE_OK)
            Debug::LogError("Analytics outbox: " + std::to_string(pending_.size()) +
                            " events could not be stored before the end of the run (" + sqlite::CodeText(rc) +
                            ") and are lost");
    }
}

void AnalyticsOutbox::CloseDatabase() {
    // Statements go before the connection, as SQLite does not fully close a connection that still
    // has unfinalised ones.
    for (sqlite::Statement* s : {&insert_, &oldest_, &delete_, &dropOldest_}) *s = sqlite::Statement();
    db_.Close();
}

AnalyticsOutbox::OpenOutcome AnalyticsOutbox::OpenDatabase(const std::string& location, std::string& error) {
    CloseDatabase();
    count_ = 0;
    int rc = OpenStoreFile(db_, location);
    // The error text is fetched before closing, since it comes from the connection.
    auto fail = [&](OpenOutcome outcome) {
        error = db_.Error();
        CloseDatabase();
        return outcome;
    };
    if (rc != SQLITE_OK) return fail(Classify(rc));

    std::string verdict;
    // A check that cannot run is classified by its code. One that runs and finds faults has no
    // error code, so the branch below reports Damaged with the verdict as the text.
    if ((rc = QuickCheck(db_, verdict)) != SQLITE_OK) return fail(Classify(rc));
    if (verdict != "ok") {
        CloseDatabase();
        error = "integrity check: " + verdict;
        return OpenOutcome::Damaged;
    }

    // IF NOT EXISTS accepts an existing events table of whatever shape; the prepares further down
    // are what test its columns.
    if ((rc = db_.Exec(kCreateTable)) != SQLITE_OK) return fail(Classify(rc));
    // An outbox from before the install and version columns keeps its rows
    // and gains the columns, empty.
    for (const char* column : kLaterColumns)
        if (!HasColumn(db_, column)) {
            const std::string add = std::string("ALTER TABLE events ADD COLUMN ") + column + " TEXT";
            if ((rc = db_.Exec(add.c_str())) != SQLITE_OK) return fail(Classify(rc));
        }
    // An "events" table of another shape fails these with SQLITE_ERROR: not
    // ours to use, so treated as damaged.
    auto prepare = [&](sqlite::Statement& statement, const char* sql) {
        rc = statement.Prepare(db_, sql, /*persistent=*/true);
        return rc == SQLITE_OK;
    };
    // The low byte of an extended SQLite code is its primary code: 257 & 0xff is 1, SQLITE_ERROR.
    auto schemaFail = [&] { return fail((rc & 0xff) == SQLITE_ERROR ? OpenOutcome::Damaged : Classify(rc)); };
    if (!prepare(insert_, kInsert) || !prepare(oldest_, kOldest) || !prepare(delete_, kDelete) ||
        !prepare(dropOldest_, kDropOldest))
        return schemaFail();
    if ((rc = db_.Exec(kStorePragmas)) != SQLITE_OK) return fail(Classify(rc));

    sqlite::Statement count;
    if (!prepare(count, kCount)) return schemaFail();
    if ((rc = count.Step()) != SQLITE_ROW) return fail(Classify(rc));
    // Counted once here; Append, Delete and Clear then adjust the number after their changes
    // succeed, so Count needs no query.
    count_ = count.Int(0);
    return OpenOutcome::Ok;
}

bool AnalyticsOutbox::Append(OutboxEvent& event) {
    std::lock_guard lock(mutex_);
    if (!db_.IsOpen()) return false;
    // The events the database refused before go first, in one transaction
    // with this one: all of them are stored, in order, or none is.
    pending_.push_back(event);
    // Bounds the list in memory as well: with a limit of 3 and three events waiting, a fourth
    // pushes out the first. StorePending relies on the list being no longer than the limit.
    if (static_cast<std::int64_t>(pending_.size()) > options_.maxRows) pending_.erase(pending_.begin());
    std::vector<std::int64_t> ids;
    std::int64_t dropped = 0;
    const int rc = StorePending(ids, dropped);
    if (rc != SQLITE_OK) {
        // insert() reports true only for a code not yet in the set, and the primary code is used
        // so that its extended variants share one line.
        if (warnedKinds_.insert(rc & 0xff).second)
            Debug::LogError("Analytics outbox: could not store the event '" + event.event + "' (" +
                            sqlite::CodeText(rc) + "); it is kept in memory and stored with the next event the " +
                            "outbox can take, as is any later one refused for this reason");
        return false;
    }
    // This event was added to pending_ last, so the last id is its own; earlier ids belong to
    // events refused before.
    event.id = ids.back();
    // Cleared only after the commit. On a refusal the list stays whole, this event included,
    // although Append returned false.
    pending_.clear();
    count_ += static_cast<std::int64_t>(ids.size()) - dropped;
    if (dropped > 0 && !warnedFull_) {
        warnedFull_ = true;
        Debug::LogWarning("Analytics outbox: " + std::to_string(options_.maxRows) +
                          " events are waiting, its limit; the oldest are dropped to make room for new ones");
    }
    return true;
}

// The caller holds the lock or is the destructor. Each early return leaves the transaction
// uncommitted, so it is rolled back; ids may then already hold ids of rows that do not exist, and
// only SQLITE_OK makes them usable. pending_ and count_ are left to the caller.
int AnalyticsOutbox::StorePending(std::vector<std::int64_t>& ids, std::int64_t& dropped) {
    sqlite::Transaction transaction(db_);
    if (!transaction.ok()) return db_.ErrorCode();
    const auto n = static_cast<std::int64_t>(pending_.size());
    if (count_ + n > options_.maxRows) {
        // With a limit of 100000, 99999 rows and two pending events, the excess is 99999 + 2 -
        // 100000 = 1, so one row goes and Append ends at 99999 + 2 - 1 = 100000. As pending_ fits
        // the limit, the excess is at most the rows held.
        dropOldest_.Bind(1, count_ + n - options_.maxRows);
        const int rc = dropOldest_.Step();
        dropOldest_.Reset();
        if (rc != SQLITE_DONE) return rc;
        // Read before the inserts, which would replace SQLite's change count with their own.
        dropped = db_.Changes();
    }
    for (const OutboxEvent& e : pending_) {
        insert_.BindBorrowed(1, e.service);
        insert_.BindBorrowed(2, e.session);
        insert_.Bind(3, e.seq);
        insert_.BindBorrowed(4, e.time);
        insert_.BindBorrowed(5, e.event);
        insert_.Bind(6, e.number);
        insert_.BindBorrowed(7, e.install);
        // SQLite keeps bindings across a reset, so without the explicit NULL an event with no
        // version would take the previous event's.
        if (e.version) insert_.BindBorrowed(8, *e.version);
        else insert_.BindNull(8);
        const int rc = insert_.Step();
        // Reset before the result is examined, so that the statement can be used again after a
        // failure too.
        insert_.Reset();
        if (rc != SQLITE_DONE) return rc;
        ids.push_back(db_.LastInsertRowId());
    }
    if (transaction.Commit() != SQLITE_OK) return db_.ErrorCode();
    return SQLITE_OK;
}

// The caller holds the lock, since the prepared statement is shared. The reset at the end finishes
// the read; a SELECT left unfinished would keep its read transaction open.
std::vector<OutboxEvent> AnalyticsOutbox::Select(sqlite::Statement& statement, std::int64_t limit) const {
    std::vector<OutboxEvent> out;
    statement.Bind(1, limit);
    while (statement.Step() == SQLITE_ROW) out.push_back(Row(statement, installId_));
    statement.Reset();
    return out;
}

std::vector<OutboxEvent> AnalyticsOutbox::Oldest(std::size_t limit) const {
    std::lock_guard lock(mutex_);
    if (!db_.IsOpen() || limit == 0) return {};
    return Select(oldest_, static_cast<std::int64_t>(limit));
}

std::vector<OutboxEvent> AnalyticsOutbox::All() const {
    std::lock_guard lock(mutex_);
    if (!db_.IsOpen()) return {};
    return Select(oldest_, -1);  // LIMIT -1: no limit
}

// A result of 0 can mean that no id was present or that the database refused; in both cases the
// table is unchanged.
std::int64_t AnalyticsOutbox::Delete(const std::vector<std::int64_t>& ids) {
    std::lock_guard lock(mutex_);
    if (!db_.IsOpen() || ids.empty()) return 0;
    sqlite::Transaction transaction(db_);
    if (!transaction.ok()) return 0;
    std::int64_t removed = 0;
    for (std::int64_t id : ids) {
        delete_.Bind(1, id);
        const int rc = delete_.Step();
        delete_.Reset();
        if (rc != SQLITE_DONE) return 0;  // rolled back: the rows stay and go again
        // Adds 1 for a row that was there and 0 for one already gone: ids 4, 5 and 6 give 2 if 4
        // had been dropped for room.
        removed += db_.Changes();
    }
    if (transaction.Commit() != SQLITE_OK) return 0;
    count_ -= removed;
    return removed;
}

// Rows in the table only; events waiting in pending_ are not included.
std::int64_t AnalyticsOutbox::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

// Works on a read-only connection of its own, so it needs no outbox object and does not take an
// outbox's mutex.
bool AnalyticsOutbox::Dump(const std::filesystem::path& dataDir, std::ostream& out, std::string& error) {
    const std::filesystem::path path = dataDir / kFileName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    sqlite::Database db;
    int rc = db.Open(path.string(), {.create = false, .readOnly = true});
    sqlite::Statement select;
    if (rc == SQLITE_OK) {
        db.SetBusyTimeout(kStoreBusyTimeoutMs);
        // Read only: an outbox no game of this version has opened yet is
        // shown as it will be sent.
        const bool before = !HasColumn(db, kLaterColumns[0]);
        rc = select.Prepare(db, before ? kOldestBefore : kOldest);
    }
    if (rc == SQLITE_OK) {
        // Read rather than ForDataFolder, which would create the file. Without an identifier, rows
        // that lack one show an empty install.
        const std::string install = InstallId::Read(dataDir).value_or(std::string());
        select.Bind(1, std::int64_t{-1});
        while ((rc = select.Step()) == SQLITE_ROW) out << Row(select, install).ToJson() << '\n';
        // SQLITE_DONE is the normal end of the rows. With another code the result is false, though
        // rows read before it have already been written to out.
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) error = path.string() + " cannot be read as an analytics outbox (" + db.Error() + ")";
    return rc == SQLITE_OK;
}

bool AnalyticsOutbox::Clear() {
    std::lock_guard lock(mutex_);
    // Comes before the database is touched, so that refused events are forgotten even if the
    // delete fails and cannot be stored later.
    pending_.clear();
    if (!db_.IsOpen()) return true;
    if (db_.Exec(kClear) != SQLITE_OK) {
        Debug::LogError("Analytics outbox: could not delete the waiting events (" + db_.Error() + ")");
        return false;
    }
    count_ = 0;
    // The rows' bytes leave the file and its log too, not only the table.
    db_.Exec("VACUUM");
    // Follows the VACUUM because in WAL mode the rebuilt pages go to the log first; this moves
    // them into the main file and cuts the log to zero length.
    db_.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return true;
}

}  // namespace platform
