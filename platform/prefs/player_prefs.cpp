#include "platform/prefs/player_prefs.h"

#include "platform/core/debug.h"
#include "platform/prefs/database_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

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
// Another instance holds the write lock only for one small transaction.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kSelectAll = "SELECT key, value FROM prefs";

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The -wal and -shm files SQLite keeps beside a WAL database. A connection
// that cannot write still creates them where it can, and cannot remove them
// when it closes; an attempt that ends without a writable store removes the
// ones it created, so a read-only store leaves the folder as it found it.
class Companions {
public:
    explicit Companions(const std::filesystem::path& db)
        : paths_{std::filesystem::path(db.string() + "-wal"), std::filesystem::path(db.string() + "-shm")} {
        std::error_code ec;
        for (size_t i = 0; i < paths_.size(); ++i) existed_[i] = std::filesystem::exists(paths_[i], ec);
    }
    bool WalHasFrames() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(paths_[0], ec);
        return !ec && size > 0;
    }
    // A new -wal is removed only while empty: frames in it would be commits.
    void RemoveCreated() const {
        std::error_code ec;
        for (size_t i = 0; i < paths_.size(); ++i) {
            if (existed_[i] || !std::filesystem::is_regular_file(paths_[i], ec)) continue;
            if (i == 0 && std::filesystem::file_size(paths_[i], ec) > 0) continue;
            std::filesystem::remove(paths_[i], ec);
        }
    }

private:
    std::array<std::filesystem::path, 2> paths_;
    std::array<bool, 2> existed_{};
};

// "file:" URI of a path, for the open parameters a plain path cannot carry.
std::string FileUri(const std::filesystem::path& path, const char* query) {
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri + "?" + query;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::string Quoted(std::string_view key) { return "'" + std::string(key) + "'"; }

// Whether the file holds the game's table. Returns an empty text when it
// does (or holds no table at all: a new file) and sets `hasTable`; otherwise
// why it does not. An SQLite failure is returned through `rc`.
std::string CheckSchema(sqlite3* db, bool& hasTable, int& rc) {
    hasTable = false;
    rc = SQLITE_OK;
    sqlite3_stmt* tables = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                            -1, &tables, nullptr);
    if (rc != SQLITE_OK) return {};
    std::vector<std::string> others;
    while ((rc = sqlite3_step(tables)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        if (name && std::string_view(name) == "prefs") hasTable = true;
        else others.emplace_back(name ? name : "");
    }
    sqlite3_finalize(tables);
    if (rc != SQLITE_DONE) return {};
    rc = SQLITE_OK;
    // Other tables beside ours are left alone; a file of other tables only is
    // someone else's database.
    if (!hasTable) return others.empty() ? std::string() : "it holds table '" + others.front() + "' and no prefs table";

    sqlite3_stmt* columns = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &columns, nullptr);
    if (rc != SQLITE_OK) return {};
    std::string shape;
    while ((rc = sqlite3_step(columns)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns, 1));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(columns, 2));
        if (!shape.empty()) shape += ", ";
        shape += std::string(name ? name : "") + " " + (type ? type : "");
        if (sqlite3_column_int(columns, 3)) shape += " NOT NULL";
        if (sqlite3_column_int(columns, 5)) shape += " PRIMARY KEY";
    }
    sqlite3_finalize(columns);
    if (rc != SQLITE_DONE) return {};
    rc = SQLITE_OK;
    if (sqlite3_stricmp(shape.c_str(), "key TEXT PRIMARY KEY, value INTEGER NOT NULL") == 0) return {};
    return "its prefs table is (" + shape + "), not the game's";
}

}  // namespace

PrefsStore::OpenOutcome PrefsStore::Classify(int sqliteCode) {
    switch (sqliteCode & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return OpenOutcome::Damaged;
        default:
            return OpenOutcome::Unwritable;
    }
}

namespace {

// Revisions come from one counter, so that no two stores ever share one.
std::uint64_t NextRevision() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

}  // namespace

PrefsStore::PrefsStore() : revision_(NextRevision()) {}

std::uint64_t PrefsStore::Revision() {
    if (!open_) Refresh();
    return revision_;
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
                        ec.message() + "); progress is kept in memory only and will not be saved");
        return store;
    }

    store->path_ = path;
    std::string error;
    OpenOutcome outcome = store->OpenDatabase(error);
    if (outcome == OpenOutcome::Damaged) {
        std::string moveError;
        const std::filesystem::path aside = MoveDatabaseAside(path, moveError);
        if (aside.empty()) {
            Debug::LogError("PlayerPrefs: " + path.string() + " is damaged (" + error +
                            ") and could not be moved aside (" + moveError +
                            "); progress is kept in memory only and will not be saved");
            store->path_.clear();
            return store;
        }
        Debug::LogError("PlayerPrefs: " + path.string() + " is damaged (" + error + "); moved it to " +
                        aside.string() + " and started a new database");
        outcome = store->OpenDatabase(error);
    }
    if (outcome == OpenOutcome::Ok) return store;

    std::string readError;
    if (store->OpenReadOnly(readError)) {
        Debug::LogError("PlayerPrefs: cannot write " + path.string() + " (" + error +
                        "); playing with the saved progress, but progress will not be saved");
        return store;
    }
    Debug::LogError("PlayerPrefs: cannot open " + path.string() + " (" + error +
                    "); progress is kept in memory only and will not be saved");
    store->path_.clear();
    return store;
}

PrefsStore::~PrefsStore() { CloseDatabase(); }

void PrefsStore::CloseDatabase() {
    for (sqlite3_stmt** s : {&upsert_, &delete_, &deleteAll_, &dataVersion_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

PrefsStore::OpenOutcome PrefsStore::OpenDatabase(std::string& error) {
    saved_.clear();
    const Companions companions(path_);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    db_ = db;  // even a failed open returns a handle that must be closed
    auto fail = [&](OpenOutcome outcome) {
        if (error.empty()) error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        CloseDatabase();
        companions.RemoveCreated();
        saved_.clear();
        return outcome;
    };
    error.clear();
    if (rc != SQLITE_OK) return fail(Classify(rc));
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // SQLite opens a file it may not write read-only without saying so.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        error = "the file is read-only";
        return fail(OpenOutcome::Unwritable);
    }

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
        error = "integrity check: " + result;
        return fail(OpenOutcome::Damaged);
    }
    bool hasTable = false;
    if (std::string foreign = CheckSchema(db_, hasTable, rc); !foreign.empty()) {
        error = foreign;
        return fail(OpenOutcome::Damaged);
    }
    if (rc != SQLITE_OK) return fail(Classify(rc));

    // The first writes. A store that cannot take them (read-only folder, full
    // disk, a -shm that cannot be used) is read without writing instead; the
    // same version number written back is the smallest real commit.
    if (!hasTable && (rc = Exec(db_, kCreateTable)) != SQLITE_OK) return fail(Classify(rc));
    if ((rc = Exec(db_, kPragmas)) != SQLITE_OK) return fail(Classify(rc));
    {
        sqlite3_stmt* version = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &version, nullptr);
        if (rc != SQLITE_OK) return fail(Classify(rc));
        rc = sqlite3_step(version);
        const int userVersion = rc == SQLITE_ROW ? sqlite3_column_int(version, 0) : 0;
        sqlite3_finalize(version);
        if (rc != SQLITE_ROW) return fail(Classify(rc));
        rc = Exec(db_, ("PRAGMA user_version = " + std::to_string(userVersion)).c_str());
        // Another instance holding the write lock is no reason to stop saving.
        if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) return fail(Classify(rc));
    }

    auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
        rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        return rc == SQLITE_OK;
    };
    if (!prepare(kUpsert, &upsert_) || !prepare(kDelete, &delete_) || !prepare(kDeleteAll, &deleteAll_) ||
        !prepare("PRAGMA data_version", &dataVersion_))
        return fail(Classify(rc));

    if ((rc = sqlite3_step(dataVersion_)) != SQLITE_ROW) return fail(Classify(rc));
    seenVersion_ = sqlite3_column_int64(dataVersion_, 0);
    sqlite3_reset(dataVersion_);
    if (!LoadRows(db_, saved_, error)) return fail(OpenOutcome::Unwritable);
    mode_ = Mode::ReadWrite;
    return OpenOutcome::Ok;
}

bool PrefsStore::OpenReadOnly(std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path_, ec)) {
        error = "no database file";
        return false;
    }
    const Companions companions(path_);
    // Without frames in the WAL the main file is the whole database, and an
    // immutable open reads it without locks, -wal or -shm. With frames, SQLite
    // reads them (through heap memory when the -shm cannot be used).
    std::vector<const char*> queries;
    if (companions.WalHasFrames()) queries.push_back("mode=ro");
    queries.push_back("mode=ro&immutable=1");
    for (const char* query : queries) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(FileUri(path_, query).c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        KeyMap<Row> rows;
        bool ok = rc == SQLITE_OK;
        if (ok) {
            bool hasTable = false;
            const std::string foreign = CheckSchema(db, hasTable, rc);
            ok = rc == SQLITE_OK && foreign.empty();
            if (!foreign.empty()) error = foreign;
            if (ok && hasTable) ok = LoadRows(db, rows, error);
        }
        if (!ok && error.empty()) error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        companions.RemoveCreated();
        if (ok) {
            saved_ = std::move(rows);
            mode_ = Mode::ReadOnly;
            return true;
        }
    }
    return false;
}

bool PrefsStore::LoadRows(sqlite3* db, KeyMap<Row>& rows, std::string& error) {
    rows.clear();
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectAll, -1, &select, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        std::string key(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        Row row;
        switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(select, 1);
                row.value = static_cast<std::int32_t>(std::clamp<sqlite3_int64>(v, kMin, kMax));
                if (row.value != v) {
                    row.kind = Row::Kind::Saturated;
                    row.found = std::to_string(v);
                }
                break;
            }
            case SQLITE_FLOAT: {
                // Whole numbers that fit in 64 bits are stored as integers;
                // a real is a fraction or a number beyond them.
                const double v = sqlite3_column_double(select, 1);
                char text[32];
                std::snprintf(text, sizeof text, "%.17g", v);
                row.found = text;
                if (std::isnan(v) || std::floor(v) != v) {
                    row.kind = Row::Kind::NotInteger;
                } else {
                    row.value = v < kMin ? kMin : v > kMax ? kMax : static_cast<std::int32_t>(v);
                    if (row.value != v) row.kind = Row::Kind::Saturated;
                }
                break;
            }
            case SQLITE_TEXT: {
                row.kind = Row::Kind::NotInteger;
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                std::string text(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
                if (text.size() > 40) text = text.substr(0, 40) + "...";
                row.found = "'" + text + "'";
                break;
            }
            default:
                row.kind = Row::Kind::NotInteger;
                row.found = sqlite3_column_type(select, 1) == SQLITE_NULL
                                ? std::string("NULL")
                                : "a blob of " + std::to_string(sqlite3_column_bytes(select, 1)) + " bytes";
                break;
        }
        rows.insert_or_assign(std::move(key), std::move(row));
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        rows.clear();
        return false;
    }
    return true;
}

void PrefsStore::Refresh() {
    if (mode_ != Mode::ReadWrite || !dataVersion_) return;
    const int rc = sqlite3_step(dataVersion_);
    const std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : seenVersion_;
    sqlite3_reset(dataVersion_);
    std::string error = rc == SQLITE_ROW ? "" : sqlite3_errmsg(db_);
    if (rc == SQLITE_ROW && version == seenVersion_) return;
    KeyMap<Row> rows;
    if (error.empty() && LoadRows(db_, rows, error)) {
        saved_ = std::move(rows);
        seenVersion_ = version;
        refreshFailed_ = false;
        revision_ = NextRevision();
        return;
    }
    // Keep playing with what was read last; say so once per failing spell.
    if (!refreshFailed_)
        Debug::LogError("PlayerPrefs: cannot read " + path_.string() + " (" + error +
                        "); using the values read before");
    refreshFailed_ = true;
}

void PrefsStore::WarnOnce(std::string_view key, const std::string& text) {
    if (!warned_.emplace(key).second) return;
    Debug::LogWarning("PlayerPrefs: " + Quoted(key) + " in " +
                      (path_.empty() ? std::string("the store") : path_.string()) + " " + text);
}

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t defaultValue) {
    return GetIntInRange(key, defaultValue, kMin, kMax);
}

std::int32_t PrefsStore::GetIntInRange(std::string_view key, std::int32_t defaultValue, std::int32_t lo,
                                       std::int32_t hi, Outside outside) {
    // Changes made this session come first, then the row in the file; both
    // pass the same range check, so a setting is valid whichever gave it.
    std::optional<std::int32_t> found;
    bool fromFile = false;
    bool sessionHides = false;
    if (open_) {
        if (auto it = open_->keys.find(key); it != open_->keys.end()) {
            if (!it->second) return defaultValue;
            found = *it->second;
        }
        sessionHides = open_->wiped;
    } else {
        Refresh();
    }
    if (!found) {
        if (auto it = session_.keys.find(key); it != session_.keys.end()) {
            if (!it->second) return defaultValue;
            found = *it->second;
        }
    }
    const Row* r = nullptr;
    if (!found) {
        if (sessionHides || session_.wiped) return defaultValue;
        const auto row = saved_.find(key);
        if (row == saved_.end()) return defaultValue;
        r = &row->second;
        if (r->kind == Row::Kind::NotInteger) {
            WarnOnce(key, "holds " + r->found + ", which is not a whole number; it reads as " +
                              std::to_string(defaultValue) + " until a new value is stored");
            return defaultValue;
        }
        found = r->value;
        fromFile = true;
    }
    const bool inRange = *found >= lo && *found <= hi;
    const std::int32_t value = inRange ? *found : outside == Outside::Clamp ? std::clamp(*found, lo, hi) : defaultValue;
    const bool saturated = fromFile && r->kind == Row::Kind::Saturated;
    if (!inRange || saturated) {
        const std::string shown = saturated ? r->found : std::to_string(*found);
        const std::string range = !inRange ? "outside " + std::to_string(lo) + " to " + std::to_string(hi)
                                           : std::string("beyond the 32-bit range");
        WarnOnce(key, "holds " + shown + ", " + range + "; it reads as " + std::to_string(value));
    }
    return value;
}

bool PrefsStore::HasKey(std::string_view key) {
    bool sessionHides = false;
    if (open_) {
        if (auto it = open_->keys.find(key); it != open_->keys.end()) return it->second.has_value();
        sessionHides = open_->wiped;
    } else {
        Refresh();
    }
    if (auto it = session_.keys.find(key); it != session_.keys.end()) return it->second.has_value();
    if (sessionHides || session_.wiped) return false;
    return saved_.find(key) != saved_.end();
}

std::int32_t PrefsStore::GetSavedInt(std::string_view key, std::int32_t defaultValue) {
    if (!open_) Refresh();
    const auto row = saved_.find(key);
    return row == saved_.end() || row->second.kind == Row::Kind::NotInteger ? defaultValue : row->second.value;
}

void PrefsStore::SetInt(std::string_view key, std::int32_t value) {
    Update([&] { open_->keys.insert_or_assign(std::string(key), value); });
}

void PrefsStore::DeleteKey(std::string_view key) {
    Update([&] { open_->keys.insert_or_assign(std::string(key), std::nullopt); });
}

void PrefsStore::DeleteAll() {
    Update([&] {
        open_->keys.clear();
        open_->wiped = true;
    });
}

bool PrefsStore::WriteChanges(const Changes& changes, std::string& error) {
    auto step = [&](sqlite3_stmt* statement) {
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return rc == SQLITE_DONE;
    };
    if (changes.wiped && !step(deleteAll_)) return false;
    for (const auto& [key, value] : changes.keys) {
        sqlite3_stmt* statement = value ? upsert_ : delete_;
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) sqlite3_bind_int(statement, 2, *value);
        if (!step(statement)) return false;
    }
    return true;
}

void PrefsStore::KeepForSession(const Changes& changes) {
    if (changes.wiped) {
        session_.keys.clear();
        session_.wiped = true;
    }
    for (const auto& [key, value] : changes.keys) session_.keys.insert_or_assign(key, value);
}

bool PrefsStore::Update(const std::function<void()>& change) {
    if (open_) {  // joins the Update in progress
        change();
        return true;
    }
    open_.emplace(Changes{});  // not emplace(): clang cannot see Changes's default constructor there
    std::string error;
    int code = SQLITE_OK;  // why the change could not be saved
    bool began = false;
    if (mode_ == Mode::ReadWrite) {
        // The write lock first, then the values: nobody can commit between
        // what this change reads and what it writes.
        began = Exec(db_, "BEGIN IMMEDIATE") == SQLITE_OK;
        if (began) Refresh();
        else error = sqlite3_errmsg(db_), code = sqlite3_errcode(db_);
    }
    change();
    const Changes changes = std::move(*open_);
    open_.reset();

    if (changes.Empty()) {
        if (began) Exec(db_, "COMMIT");
        return true;
    }
    revision_ = NextRevision();  // saved or kept for the session, the values changed
    if (began && WriteChanges(changes, error)) {
        if (Exec(db_, "COMMIT") == SQLITE_OK) {
            if (changes.wiped) {
                saved_.clear();
                session_ = {};
            }
            for (const auto& [key, value] : changes.keys) {
                if (value) saved_.insert_or_assign(key, Row{Row::Kind::Int, *value, {}});
                else if (auto it = saved_.find(key); it != saved_.end()) saved_.erase(it);
                if (auto it = session_.keys.find(key); it != session_.keys.end()) session_.keys.erase(it);
            }
            return true;
        }
        error = sqlite3_errmsg(db_);
        code = sqlite3_errcode(db_);
    } else if (began) {
        code = sqlite3_errcode(db_);
    }
    if (began && !sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
    KeepForSession(changes);
    ++unsavedCount_;
    // Read-only and memory-only stores said so once when they opened; a
    // store that stops taking writes (locked by another instance past the
    // busy timeout, a full disk) says so once per reason, not once a frame.
    if (mode_ == Mode::ReadWrite && failedKinds_.insert(code & 0xff).second) {
        std::string what = changes.wiped ? "the removal of every key" : "";
        for (const auto& [key, value] : changes.keys) {
            (void)value;
            what += (what.empty() ? "" : ", ") + Quoted(key);
        }
        Debug::LogError("PlayerPrefs: could not save " + what + " in " + path_.string() + " (" + error +
                        "); the change is kept for this session only, as is any later one that fails for "
                        "this reason");
    }
    return false;
}

// ---------------------------------------------------------------------------
// The facade over the process's current store.

namespace {

// Recursive: an Update's change calls the facade again, inside the same
// transaction.
struct Current {
    std::recursive_mutex mutex;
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

template <typename F>
auto WithStore(F&& f) {
    auto& current = State();
    std::lock_guard lock(current.mutex);
    return f(StoreOf(current));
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
    return WithStore([&](PrefsStore& s) { return s.GetInt(key, defaultValue); });
}

std::int32_t PlayerPrefs::GetIntInRange(std::string_view key, std::int32_t defaultValue, std::int32_t lo,
                                        std::int32_t hi, Outside outside) {
    return WithStore([&](PrefsStore& s) { return s.GetIntInRange(key, defaultValue, lo, hi, outside); });
}

void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
    WithStore([&](PrefsStore& s) { s.SetInt(key, value); });
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return WithStore([&](PrefsStore& s) { return s.HasKey(key); });
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    WithStore([&](PrefsStore& s) { s.DeleteKey(key); });
}

void PlayerPrefs::DeleteAll() {
    WithStore([&](PrefsStore& s) { s.DeleteAll(); });
}

bool PlayerPrefs::Update(const std::function<void()>& change) {
    return WithStore([&](PrefsStore& s) { return s.Update(change); });
}

std::uint64_t PlayerPrefs::Revision() {
    return WithStore([](PrefsStore& s) { return s.Revision(); });
}

int PlayerPrefs::UnsavedChanges() {
    return WithStore([&](PrefsStore& s) { return s.UnsavedChanges(); });
}

std::int32_t PlayerPrefs::GetSavedInt(std::string_view key, std::int32_t defaultValue) {
    return WithStore([&](PrefsStore& s) { return s.GetSavedInt(key, defaultValue); });
}

}  // namespace platform
