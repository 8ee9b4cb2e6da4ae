/*
 * Opens a plain SQLite file set up like a game store, for benchmarks to measure against.
 */
#include "bench/store_baseline.h"

#include <sqlite3.h>

#include "platform/prefs/database_file.h"

namespace citybus::bench {

bool OpenStoreBaseline(const std::filesystem::path& file, const char* schema, const char* statementSql,
                       platform::sqlite::Database& db, platform::sqlite::Statement& statement) {
    // The chain stops at the first step that fails, so no later call replaces its error.
    return platform::OpenStoreFile(db, file.string()) == SQLITE_OK && db.Exec(schema) == SQLITE_OK &&
           db.Exec(platform::kStorePragmas) == SQLITE_OK &&
           statement.Prepare(db, statementSql, /*persistent=*/true) == SQLITE_OK;
}

}  // namespace citybus::bench
