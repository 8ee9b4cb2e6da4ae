#include "platform/prefs/player_prefs.h"

#include "platform/core/debug.h"

#include <sqlite3.h>

#include <ctime>
#include <mutex>
#include <string>
#include <system_error>

namespace platform {
namespace {

// Durability: WAL with synchronous=NORMAL. A commit has reached the WAL file
// (the kernel's page cache) when sqlite3_step returns, so it survives the
// process being killed at any point; only an OS crash or power loss can roll
// back the last few commits, and never leaves a damaged database. FULL would
// fsync on every write, which costs milliseconds on a real disk on the main
// thread for no gain against the failure games actually see (killed apps).
constexpr const char* kPragmas =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;";
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kSelectAll = "SELECT key, value FROM prefs";

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// Renames the database (and its WAL, which belongs to it) out of the way.
// Returns the new path, or empty with `error` set.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string& error) {
    namespace fs = std::filesystem;
    const std::string base = path.string() + ".corrupt-" + UtcStamp();
    fs::path aside = base;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    const fs::path wal = path.string() + "-wal";
    if (fs::exists(wal, ec)) fs::rename(wal, aside.string() + "-wal", ec);
    fs::remove(path.string() + "-shm", ec);
    return aside;
}

}  // namespace

PrefsStore::OpenOutcome PrefsStore::Classify(int sqliteCode) {
    switch (sqliteCode & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return OpenOutcome::Damaged;
        default:
            return OpenOutcome::Unavailable;
    }
}

std::unique_ptr<PrefsStore> PrefsStore::InMemory() {
    return std::unique_ptr<PrefsStore>(new PrefsStore());
}

std::unique_ptr<PrefsStore> PrefsStore::Open(const std::filesystem::path& dataDir) {
    std::unique_ptr<PrefsStore> store(new PrefsStore());
    const std::filesystem::path path = dataDir / kFileName;

    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Debug::LogError("PlayerPrefs: cannot create the data folder " + dataDir.string() + " (" +
                        ec.message() + "); preferences are kept in memory only");
        return store;
    }

    store->path_ = path;
    std::string error;
    OpenOutcome outcome = store->OpenDatabase(error);
    if (outcome == OpenOutcome::Damaged) {
        std::string moveError;
        const std::filesystem::path aside = MoveAside(path, moveError);
        if (aside.empty()) {
            Debug::LogError("PlayerPrefs: " + path.string() + " is damaged (" + error +
                            ") and could not be moved aside (" + moveError +
                            "); preferences are kept in memory only");
            store->path_.clear();
            return store;
        }
        Debug::LogError("PlayerPrefs: " + path.string() + " is damaged (" + error + "); moved it to " +
                        aside.string() + " and started a new database");
        outcome = store->OpenDatabase(error);
    }
    if (outcome != OpenOutcome::Ok) {
        Debug::LogError("PlayerPrefs: cannot open " + path.string() + " (" + error +
                        "); preferences are kept in memory only");
        store->path_.clear();
    }
    return store;
}

PrefsStore::~PrefsStore() { CloseDatabase(); }

void PrefsStore::CloseDatabase() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(deleteAll_);
    upsert_ = delete_ = deleteAll_ = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
}

PrefsStore::OpenOutcome PrefsStore::OpenDatabase(std::string& error) {
    cache_.clear();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    db_ = db;  // even a failed open returns a handle that must be closed
    auto fail = [&](OpenOutcome outcome) {
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        CloseDatabase();
        cache_.clear();
        return outcome;
    };
    if (rc != SQLITE_OK) return fail(Classify(rc));
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    // Read-only checks come first so that a file we then move aside is left
    // exactly as we found it. The first statement is the first read of the
    // file: garbage shows here as SQLITE_NOTADB.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(Classify(rc));
    rc = sqlite3_step(check);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(check);
        return fail(Classify(rc));
    }
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    const std::string result = verdict ? verdict : "";
    sqlite3_finalize(check);
    if (result != "ok") {
        CloseDatabase();
        error = "integrity check: " + result;
        return OpenOutcome::Damaged;
    }

    // Writes only to a file without the table.
    if ((rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(Classify(rc));

    // A "prefs" table of another shape makes these fail with SQLITE_ERROR:
    // the file is not ours to use, so treat it as damaged.
    auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
        rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        return rc == SQLITE_OK;
    };
    auto schemaFail = [&] { return fail((rc & 0xff) == SQLITE_ERROR ? OpenOutcome::Damaged : Classify(rc)); };
    if (!prepare(kUpsert, &upsert_) || !prepare(kDelete, &delete_) || !prepare(kDeleteAll, &deleteAll_))
        return schemaFail();

    if ((rc = sqlite3_exec(db_, kPragmas, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(Classify(rc));

    sqlite3_stmt* select = nullptr;
    if (!prepare(kSelectAll, &select)) return schemaFail();
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const int keySize = sqlite3_column_bytes(select, 0);
        cache_.insert_or_assign(std::string(key ? key : "", static_cast<std::size_t>(keySize)),
                                static_cast<std::int32_t>(sqlite3_column_int64(select, 1)));
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) return fail(Classify(rc));
    return OpenOutcome::Ok;
}

bool PrefsStore::Execute(sqlite3_stmt* statement, std::string_view what, std::string_view key) {
    // Outside a transaction each statement commits on its own when it is done.
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE) return true;
    Debug::LogError("PlayerPrefs: could not " + std::string(what) + " '" + std::string(key) + "' in " +
                    path_.string() + " (" + sqlite3_errmsg(db_) + "); the change is kept for this session only");
    return false;
}

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto it = cache_.find(key);
    return it == cache_.end() ? defaultValue : it->second;
}

bool PrefsStore::HasKey(std::string_view key) const { return cache_.find(key) != cache_.end(); }

void PrefsStore::SetInt(std::string_view key, std::int32_t value) {
    if (db_) {
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, value);
        Execute(upsert_, "store", key);
    }
    if (auto it = cache_.find(key); it != cache_.end())
        it->second = value;
    else
        cache_.emplace(std::string(key), value);
}

void PrefsStore::DeleteKey(std::string_view key) {
    if (db_) {
        sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        Execute(delete_, "delete", key);
    }
    if (auto it = cache_.find(key); it != cache_.end()) cache_.erase(it);
}

void PrefsStore::DeleteAll() {
    if (db_) Execute(deleteAll_, "delete", "all keys");
    cache_.clear();
}

// ---------------------------------------------------------------------------
// The facade over the process's current store.

namespace {

struct Current {
    std::mutex mutex;
    std::unique_ptr<PrefsStore> store;
};

Current& State() {
    static Current current;
    return current;
}

// Caller holds the lock.
PrefsStore& StoreOf(Current& current) {
    if (!current.store) {
        current.store = PrefsStore::InMemory();
        Debug::LogWarning("PlayerPrefs: no store was opened; preferences are kept in memory only");
    }
    return *current.store;
}

}  // namespace

bool PlayerPrefs::Open(const std::filesystem::path& dataDir) {
    auto& current = State();
    std::lock_guard lock(current.mutex);
    current.store.reset();  // close the old one first: it may be the same file
    current.store = PrefsStore::Open(dataDir);
    return current.store->IsPersistent();
}

void PlayerPrefs::Close() {
    auto& current = State();
    std::lock_guard lock(current.mutex);
    current.store.reset();
}

std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    auto& current = State();
    std::lock_guard lock(current.mutex);
    return StoreOf(current).GetInt(key, defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
    auto& current = State();
    std::lock_guard lock(current.mutex);
    StoreOf(current).SetInt(key, value);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    auto& current = State();
    std::lock_guard lock(current.mutex);
    return StoreOf(current).HasKey(key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    auto& current = State();
    std::lock_guard lock(current.mutex);
    StoreOf(current).DeleteKey(key);
}

void PlayerPrefs::DeleteAll() {
    auto& current = State();
    std::lock_guard lock(current.mutex);
    StoreOf(current).DeleteAll();
}

}  // namespace platform
