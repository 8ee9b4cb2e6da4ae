#pragma once
// The default store: one SQLite file in WAL mode. Writes go through one
// connection, one transaction per batch, synchronous=FULL so that a
// committed batch survives a power cut as well as a kill; queries use a
// second connection and never wait for a write.
#include <cstdint>
#include <mutex>
#include <string>

#include "app/collector/event_store.h"
#include "platform/prefs/sqlite.h"

namespace app::collector {

class SqliteStore final : public EventStore {
public:
    /// Opens or creates `path` with its schema. False, with the reason.
    bool Open(const std::string& path, std::string& error);

    Dialect dialect() const override { return Dialect::Sqlite; }
    std::string Describe() const override { return "sqlite:" + path_; }
    StoreResult Insert(const std::vector<CollectedEvent>& events) override;
    QueryResult Query(const std::string& sql, const std::vector<std::string>& params = {}) override;

    /// The schema, the writer's pragmas and the insert, for the docs and the
    /// benchmark's plain inserts.
    static const char* Schema();
    static const char* Pragmas();
    static const char* InsertSql();
    /// An event's values into InsertSql()'s parameters; its texts are not
    /// copied, so `event` must stay until the statement is reset.
    static void BindEvent(platform::sqlite::Statement& insert, const CollectedEvent& event, std::int64_t received);

private:
    std::string path_;
    std::mutex writeMutex_;
    platform::sqlite::Database writer_;
    platform::sqlite::Statement insert_;
    std::mutex readMutex_;
    platform::sqlite::Database reader_;
};

}  // namespace app::collector
