/*
 * Opens SQLite store files, checks their integrity, tells damage from other errors, and renames a
 * damaged database so its path is free again.
 */
#include "platform/prefs/database_file.h"

#include <sqlite3.h>

#include <ctime>
#include <system_error>

namespace platform {
namespace {

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

}  // namespace

int OpenStoreFile(sqlite::Database& db, const std::string& location) {
    const int rc = db.Open(location);
    if (rc == SQLITE_OK) db.SetBusyTimeout(kStoreBusyTimeoutMs);
    return rc;
}

// SQLITE_OK means only that the check ran: the caller must read `verdict`, the first result row,
// which is "ok" for a sound file.
int QuickCheck(sqlite::Database& db, std::string& verdict) {
    sqlite::Statement check;
    int rc = check.Prepare(db, "PRAGMA quick_check");
    if (rc != SQLITE_OK) return rc;
    if ((rc = check.Step()) != SQLITE_ROW) return rc;
    verdict = check.Text(0);
    return SQLITE_OK;
}

// Extended codes keep the primary code in the low byte: 779 (SQLITE_CORRUPT_INDEX) & 0xff gives
// 11, SQLITE_CORRUPT.
bool IsDamage(int sqliteCode) {
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::filesystem::path MoveDatabaseAside(const std::filesystem::path& path, std::string& error) {
    namespace fs = std::filesystem;
    const std::string base = path.string() + ".corrupt-" + UtcStamp();
    fs::path aside = base;
    std::error_code ec;
    // Stamps resolve to one second, so a second move within it gets "-2" rather than replacing the
    // earlier copy.
    for (int n = 2; fs::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    // The -wal may hold commits not yet in the main file, so it takes the matching name; SQLite
    // can rebuild -shm.
    const fs::path wal = path.string() + "-wal";
    if (fs::exists(wal, ec)) fs::rename(wal, aside.string() + "-wal", ec);
    fs::remove(path.string() + "-shm", ec);
    return aside;
}

}  // namespace platform
