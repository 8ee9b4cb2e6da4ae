#pragma once
// How the game's SQLite stores (progress and the analytics outbox) keep
// their files: opened alike, checked alike, and moved aside alike when
// damaged.
#include <filesystem>
#include <string>

#include "platform/prefs/sqlite.h"

namespace platform {

/// Durability: WAL with synchronous=NORMAL. A commit has reached the WAL file
/// (the kernel's page cache) when sqlite3_step returns, so it survives the
/// process being killed at any point; only an OS crash or power loss can roll
/// back the last few commits, and never leaves a damaged database. FULL would
/// fsync on every write, which costs milliseconds on a real disk on the main
/// thread for no gain against the failure games actually see (killed apps).
inline constexpr const char* kStorePragmas =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;";

/// Another instance holds the write lock only for one small transaction.
inline constexpr int kStoreBusyTimeoutMs = 2000;

/// Opens (creating) a store's file at `location` (or ":memory:") for
/// reading and writing, with the busy timeout. SQLite's code.
int OpenStoreFile(sqlite::Database& db, const std::string& location);

/// Runs PRAGMA quick_check, the first read of the file: SQLITE_OK with
/// SQLite's verdict ("ok" for a sound file), or the code of the failure (a
/// file that is not a database fails here with SQLITE_NOTADB). Changes
/// nothing, so a file then moved aside is left as it was found.
int QuickCheck(sqlite::Database& db, std::string& verdict);

/// Whether a failure's code says the file is damaged (not a database, or
/// corrupt) rather than unusable for now (locked, read-only, a full disk).
bool IsDamage(int sqliteCode);

/// Renames a damaged database (and its WAL, which belongs to it) to
/// `<path>.corrupt-<UTC time>` (with a counter when that exists), and drops
/// its -shm. Returns the new path, or empty with `error` set.
std::filesystem::path MoveDatabaseAside(const std::filesystem::path& path, std::string& error);

}  // namespace platform
