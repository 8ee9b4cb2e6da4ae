/*
 * Renames a damaged database to a UTC-stamped name, main file first, so a failed rename returns
 * before its companion files are touched.
 */
#include "platform/prefs/database_file.h"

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

std::filesystem::path MoveDatabaseAside(const std::filesystem::path& path, std::string& error) {
    namespace fs = std::filesystem;
    const std::string base = path.string() + ".corrupt-" + UtcStamp();
    fs::path aside = base;
    std::error_code ec;
    // Two moves in the same second share a stamp, so the later one gets "-2", then "-3"; a POSIX
    // rename would silently replace the earlier copy.
    for (int n = 2; fs::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    // SQLite finds a WAL by the database's name, so its suffix must follow the new name.
    const fs::path wal = path.string() + "-wal";
    if (fs::exists(wal, ec)) fs::rename(wal, aside.string() + "-wal", ec);
    fs::remove(path.string() + "-shm", ec);
    return aside;
}

}  // namespace platform
