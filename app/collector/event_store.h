#pragma once
// Where the collector keeps events: one interface, two stores.
//
//   sqlite:FILE                         SqliteStore, the default: one file
//   clickhouse://HOST:PORT/DATABASE     ClickHouseStore, over ClickHouse's HTTP interface
//
// Insert() returns Stored only once the events are durable in the store
// (SQLite committed; ClickHouse acknowledged the insert). Unavailable means
// the store cannot be reached or written now (the collector answers 503 and
// the game keeps the batch); Failed is anything else (answered 500).
// Every store keeps an event once by (install, service, session, seq):
// SQLite by a unique key, ClickHouse by a table engine that drops repeats
// and queries that never count them (figures.h).
//
// Query() runs one statement of the store's dialect with "?" placeholders
// and returns its rows as text. Parameters are bound (SQLite) or written as
// quoted literals (ClickHouse); callers pass only values they have checked.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/collector/collected_event.h"

namespace app::collector {

enum class Dialect { Sqlite, ClickHouse };

enum class StoreOutcome { Stored, Unavailable, Failed };

struct StoreResult {
    StoreOutcome outcome = StoreOutcome::Stored;
    std::string error;
    bool ok() const { return outcome == StoreOutcome::Stored; }
};

using Row = std::vector<std::string>;

struct QueryResult {
    StoreResult status;
    std::vector<Row> rows;
};

class EventStore {
public:
    virtual ~EventStore() = default;
    virtual Dialect dialect() const = 0;
    /// The store as given on the command line.
    virtual std::string Describe() const = 0;
    virtual StoreResult Insert(const std::vector<CollectedEvent>& events) = 0;
    virtual QueryResult Query(const std::string& sql, const std::vector<std::string>& params = {}) = 0;
};

/// Opens "sqlite:FILE" or "clickhouse://HOST:PORT/DATABASE". Null, with the
/// reason, for an address of neither form or a SQLite file that cannot be
/// opened. A ClickHouse server that is down is not an error here: its
/// schema is made once it answers.
std::unique_ptr<EventStore> OpenStore(const std::string& address, std::string& error);

/// `params` written into `sql` in place of each "?" as ClickHouse literals.
std::string BindLiterals(const std::string& sql, const std::vector<std::string>& params);

}  // namespace app::collector
