#pragma once
// The store for more than one machine: ClickHouse over its HTTP interface,
// through the engine's web requests (libcurl).
//
// Schema (made when missing, at the first request that reaches the server):
// database DATABASE, table `events` with ENGINE ReplacingMergeTree ordered
// by (install, service, session, seq). The engine drops repeats of a key
// only when it merges parts, so every query that counts events counts
// distinct keys (figures.cpp); a batch sent twice never counts twice.
//
// Insert: one INSERT ... FORMAT JSONEachRow per batch; Stored once ClickHouse
// answered 200. No connection, a time-out or a 5xx is Unavailable (the game
// keeps the batch); another answer is Failed. Query: the statement with
// FORMAT JSONCompact, rows as text.
//
// Threading: any thread; each call is one request of its own.
#include <atomic>
#include <mutex>
#include <string>

#include "app/collector/event_store.h"

namespace app::collector {

class ClickHouseStore final : public EventStore {
public:
    /// `host` and `port` of the HTTP interface, and the database.
    ClickHouseStore(std::string host, int port, std::string database);

    Dialect dialect() const override { return Dialect::ClickHouse; }
    std::string Describe() const override;
    StoreResult Insert(const std::vector<CollectedEvent>& events) override;
    QueryResult Query(const std::string& sql, const std::vector<std::string>& params = {}) override;

    /// Creates the database and table when missing.
    StoreResult EnsureSchema();
    /// Runs a statement without rows (DDL, OPTIMIZE, INSERT ... SELECT).
    StoreResult Execute(const std::string& sql, int timeoutMs = 0);

    /// The table's definition, for the docs and the benchmark.
    static std::string TableSql(const std::string& database);
    const std::string& database() const { return database_; }
    /// "http://HOST:PORT/".
    std::string BaseUrl() const;
    /// A row of `e` as JSONEachRow takes it.
    static std::string JsonRow(const CollectedEvent& e, std::int64_t receivedSeconds);

private:
    struct Answer {
        StoreResult status;
        std::string body;
    };
    Answer Post(const std::string& query, std::string body, int timeoutMs, bool inDatabase = true);

    std::string host_;
    int port_;
    std::string database_;
    std::atomic<bool> schemaReady_{false};
    std::mutex schemaMutex_;
};

}  // namespace app::collector
