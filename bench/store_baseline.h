#pragma once
// The plain SQLite side of the game's store benchmarks: a new file opened as
// the stores open theirs (platform/prefs/database_file.h), with a store's
// own table and statement, read from the store.
#include <filesystem>

#include "platform/prefs/sqlite.h"

namespace citybus::bench {

/// Opens `file` with the stores' flags, busy timeout and pragmas, creates
/// `schema` and prepares `statementSql` into `statement` as the stores
/// prepare theirs. False, with the reason in db.Error(), when any step fails.
bool OpenStoreBaseline(const std::filesystem::path& file, const char* schema, const char* statementSql,
                       platform::sqlite::Database& db, platform::sqlite::Statement& statement);

}  // namespace citybus::bench
