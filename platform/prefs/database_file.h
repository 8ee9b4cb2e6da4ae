#pragma once
// File-level handling shared by the game's SQLite stores (progress and the
// analytics outbox).
#include <filesystem>
#include <string>

namespace platform {

/// Renames a damaged database (and its WAL, which belongs to it) to
/// `<path>.corrupt-<UTC time>` (with a counter when that exists), and drops
/// its -shm. Returns the new path, or empty with `error` set.
std::filesystem::path MoveDatabaseAside(const std::filesystem::path& path, std::string& error);

}  // namespace platform
