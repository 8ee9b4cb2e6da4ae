#pragma once
// The analytics outbox: every event a started analytics service delivers, in
// one SQLite table in the data folder, until a collector has taken it.
//
// Durability: an event is committed before Append returns (WAL with
// synchronous=NORMAL, as the prefs store), so a run that crashes or is
// killed at any point loses none of the events it delivered. Rows leave the
// table only through Delete (the uploader, for what a collector
// acknowledged) or, past the row limit, oldest first to make room.
//
// Threading: every method may be called from any thread; calls are
// serialised on one connection. The game appends on the main thread and the
// uploader reads and deletes on its own; each call holds the lock for one
// statement or one short transaction, never across network activity.
//
// What it reads from outside: the file itself. A file that is not a
// database, fails its integrity check or holds an "events" table of another
// shape is moved aside to `analytics.sqlite3.corrupt-<UTC time>` with one
// error line and a fresh one is started; a file that merely cannot be used
// now (locked, no permission) is left alone and events are kept in memory
// for the run.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/prefs/sqlite.h"

namespace platform {

/// One delivered event.
struct OutboxEvent {
    std::int64_t id = 0;  ///< row id, rising in the order events were appended; set by Append
    std::string service;  ///< the delivering service: "flurry" or "platform"
    std::string session;  ///< the run's session id (the same for both services)
    std::int64_t seq = 0;  ///< 1, 2, 3 ... per service within a session
    std::string time;     ///< UTC, ISO-8601 with milliseconds
    std::string event;    ///< the event name, exactly as logged
    std::optional<std::int64_t> number;  ///< the number the event was logged with, if any
    /// The install identifier (install_id.h) of the data folder the event
    /// was recorded in; an event stored before events carried one reads
    /// with the folder's.
    std::string install;
    /// The game's version that recorded it; none for an event stored before
    /// events carried one (which version that was is not known).
    std::optional<std::string> version;

    /// One JSON object with the members service, session, seq, time, event,
    /// (when there is one) number, install and (when known) version: the
    /// form of a dump line and of a batch element sent to a collector.
    std::string ToJson() const;
};

struct OutboxOptions {
    /// Past this many rows the oldest are dropped, with one warning line per
    /// outbox, so a game that never reaches a collector cannot fill the disk.
    std::int64_t maxRows = 100'000;
};

class AnalyticsOutbox {
public:
    /// File name of the database inside the data folder.
    static constexpr const char* kFileName = "analytics.sqlite3";

    /// Opens or creates `<dataDir>/analytics.sqlite3` (and the folder). A
    /// damaged file is moved aside and replaced; if no file can be used the
    /// outbox keeps its events in memory (error line). An outbox from before
    /// events carried an install and a version keeps its rows. Never null.
    static std::unique_ptr<AnalyticsOutbox> Open(const std::filesystem::path& dataDir, OutboxOptions options = {});
    /// An outbox that lives in memory only, with an install identifier of
    /// its own.
    static std::unique_ptr<AnalyticsOutbox> InMemory(OutboxOptions options = {});

    /// Writes the events of `<dataDir>/analytics.sqlite3` to `out`, one JSON
    /// object (ToJson) per line, oldest first, without changing the file (or
    /// making an install identifier). No file means no events. False, with the reason in `error`, when the file
    /// cannot be read as an outbox.
    static bool Dump(const std::filesystem::path& dataDir, std::ostream& out, std::string& error);

    ~AnalyticsOutbox();
    AnalyticsOutbox(const AnalyticsOutbox&) = delete;
    AnalyticsOutbox& operator=(const AnalyticsOutbox&) = delete;

    /// Stores `event` (its id is set) and returns once it is committed. At
    /// the row limit the oldest rows go in the same transaction. False when
    /// the database refuses the write (another process holds its lock past
    /// the busy timeout, the disk is full): the event is then kept in memory
    /// and stored, in order, with the next event the database takes, or when
    /// the outbox closes; one error line for each reason of refusal.
    bool Append(OutboxEvent& event);
    /// Up to `limit` events, oldest first.
    std::vector<OutboxEvent> Oldest(std::size_t limit) const;
    /// Removes the rows with these ids, in one transaction; ids no longer
    /// present are skipped. Returns the number removed.
    std::int64_t Delete(const std::vector<std::int64_t>& ids);
    /// Rows held now.
    std::int64_t Count() const;
    /// Every event, oldest first.
    std::vector<OutboxEvent> All() const;
    /// Deletes every event, stored or waiting to be, and leaves none of
    /// their bytes in the file; false (error line) when the database
    /// refuses.
    bool Clear();
    /// The data folder's install identifier (InstallId::ForDataFolder); a
    /// memory-only outbox's own.
    const std::string& InstallId() const { return installId_; }

    /// True when events reach a database file.
    bool IsPersistent() const { return !path_.empty(); }
    /// The database file; empty for a memory-only outbox.
    const std::filesystem::path& Path() const { return path_; }

    /// The table and the statement every event goes through, for the
    /// benchmark's plain SQLite baseline.
    static const char* Schema();
    static const char* InsertSql();

private:
    explicit AnalyticsOutbox(OutboxOptions options) : options_(options) {}
    static std::unique_ptr<AnalyticsOutbox> OpenFile(const std::filesystem::path& dataDir, OutboxOptions options);

    enum class OpenOutcome { Ok, Damaged, Unavailable };
    static OpenOutcome Classify(int sqliteCode);
    OpenOutcome OpenDatabase(const std::string& location, std::string& error);
    void CloseDatabase();
    std::vector<OutboxEvent> Select(sqlite::Statement& statement, std::int64_t limit) const;
    // Writes pending_ in one transaction (making room past the row limit):
    // SQLITE_OK with their ids, or the code of the refusal, nothing written.
    int StorePending(std::vector<std::int64_t>& ids, std::int64_t& dropped);

    OutboxOptions options_;
    std::filesystem::path path_;
    std::string installId_;
    mutable std::mutex mutex_;
    sqlite::Database db_;
    sqlite::Statement insert_;
    mutable sqlite::Statement oldest_;  // stepped by the const readers, under the lock
    sqlite::Statement delete_;
    sqlite::Statement dropOldest_;
    std::int64_t count_ = 0;
    bool warnedFull_ = false;
    // Events the database refused (locked past the busy timeout, a full
    // disk), oldest first, and the reasons already logged.
    std::vector<OutboxEvent> pending_;
    std::set<int> warnedKinds_;
};

}  // namespace platform
