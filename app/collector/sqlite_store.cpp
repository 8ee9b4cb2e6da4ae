#include "app/collector/sqlite_store.h"

#include <sqlite3.h>

namespace app::collector {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// The low byte of an extended code is its primary code: SQLITE_IOERR_FSYNC is 1034, and 1034 &
// 0xff is 10, SQLITE_IOERR. Without the mask such codes would fall to the default and count as
// Failed.
StoreResult Outcome(int rc, const platform::sqlite::Database& db) {
    StoreResult r;
    // Locked past the busy timeout, a full disk or an I/O fault: the file
    // may take the batch later, so the game keeps it.
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY: r.outcome = StoreOutcome::Unavailable; break;
        default: r.outcome = StoreOutcome::Failed; break;
    }
    r.error = db.Error();
    return r;
}

}  // namespace

// Runs at every Open, so each statement has IF NOT EXISTS. A column changed here does not reach a
// table that already exists.
const char* SqliteStore::Schema() {
    return "CREATE TABLE IF NOT EXISTS events("
           "id INTEGER PRIMARY KEY, "
           "install TEXT NOT NULL, service TEXT NOT NULL, session TEXT NOT NULL, seq INTEGER NOT NULL, "
           "time INTEGER NOT NULL, day INTEGER NOT NULL, event TEXT NOT NULL, number INTEGER, "
           "version TEXT NOT NULL, level INTEGER NOT NULL, received INTEGER NOT NULL, "
           "UNIQUE(install, service, session, seq));"
           // The dashboard's queries: per day, per level, per event name, the live view.
           "CREATE INDEX IF NOT EXISTS events_day ON events(service, day, install, session);"
           "CREATE INDEX IF NOT EXISTS events_install_day ON events(install, day);"
           "CREATE INDEX IF NOT EXISTS events_level ON events(service, level, install, event);"
           "CREATE INDEX IF NOT EXISTS events_name ON events(service, event, day);"
           "CREATE INDEX IF NOT EXISTS events_session ON events(session);";
}

// WAL is recorded in the file, but synchronous belongs to the connection and has to be set at each
// open.
const char* SqliteStore::Pragmas() { return "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"; }

// An event that is already stored hits the UNIQUE key and is skipped while the step still ends in
// SQLITE_DONE, so a batch sent twice succeeds twice and adds its rows once.
const char* SqliteStore::InsertSql() {
    return "INSERT OR IGNORE INTO events(install, service, session, seq, time, day, event, number, version, level, "
           "received) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
}

void SqliteStore::BindEvent(platform::sqlite::Statement& insert, const CollectedEvent& e, std::int64_t received) {
    insert.BindBorrowed(1, e.install);
    insert.BindBorrowed(2, e.service);
    insert.BindBorrowed(3, e.session);
    insert.Bind(4, e.seq);
    insert.Bind(5, e.timeMs);
    insert.Bind(6, e.Day());
    insert.BindBorrowed(7, e.event);
    insert.Bind(8, e.number);
    insert.BindBorrowed(9, e.version);
    insert.Bind(10, static_cast<std::int64_t>(e.Level()));
    insert.Bind(11, received);
}

bool SqliteStore::Open(const std::string& path, std::string& error) {
    path_ = path;
    if (writer_.Open(path) != SQLITE_OK) {
        error = "cannot open " + path + ": " + writer_.Error();
        return false;
    }
    writer_.SetBusyTimeout(kBusyTimeoutMs);
    if (writer_.Exec(Pragmas()) != SQLITE_OK ||
        writer_.Exec(Schema()) != SQLITE_OK) {
        error = path + ": " + writer_.Error();
        return false;
    }
    if (insert_.Prepare(writer_, InsertSql(), /*persistent=*/true) != SQLITE_OK) {
        error = path + ": " + writer_.Error();
        return false;
    }
    if (reader_.Open(path, {.create = false}) != SQLITE_OK) {
        error = "cannot open " + path + " for reading: " + reader_.Error();
        return false;
    }
    reader_.SetBusyTimeout(kBusyTimeoutMs);
    return true;
}

StoreResult SqliteStore::Insert(const std::vector<CollectedEvent>& events) {
    std::lock_guard lock(writeMutex_);
    const std::int64_t received = NowMs();
    platform::sqlite::Transaction tx(writer_);
    if (!tx.ok()) return Outcome(tx.Begun(), writer_);
    for (const CollectedEvent& e : events) {
        BindEvent(insert_, e, received);
        const int rc = insert_.Step();
        // Done before the next BindEvent, because SQLite refuses to bind to a statement that has
        // stepped and is not reset.
        insert_.Reset();
        // An error in one row returns before Commit, so the batch is not committed in part.
        if (rc != SQLITE_DONE) return Outcome(rc, writer_);
    }
    const int rc = tx.Commit();
    if (rc != SQLITE_OK) return Outcome(rc, writer_);
    return {};
}

QueryResult SqliteStore::Query(const std::string& sql, const std::vector<std::string>& params) {
    std::lock_guard lock(readMutex_);
    QueryResult out;
    platform::sqlite::Statement s;
    if (const int rc = s.Prepare(reader_, sql); rc != SQLITE_OK) {
        out.status = Outcome(rc, reader_);
        return out;
    }
    // SQLite numbers parameters from 1. They go in as text, so a comparison with a number needs a
    // column's INTEGER affinity or a CAST to convert them.
    for (std::size_t i = 0; i < params.size(); ++i) s.Bind(static_cast<int>(i + 1), std::string_view(params[i]));
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        Row row(static_cast<std::size_t>(s.Columns()));
        for (int c = 0; c < s.Columns(); ++c) row[static_cast<std::size_t>(c)] = s.Text(c);
        out.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        out.status = Outcome(rc, reader_);
        // Rows read before the error go, so a partial result cannot pass for a full one.
        out.rows.clear();
    }
    return out;
}

}  // namespace app::collector
