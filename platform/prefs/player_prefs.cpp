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

std::string Quoted(std::string_view key) { return "'" + std::string(key) + "'"; }

// Whether the file holds the game's table. Returns an empty text when it
// does (or holds no table at all: a new file) and sets `hasTable`; otherwise
// why it does not. An SQLite failure is returned through `rc`.
std::string CheckSchema(sqlite::Database& db, bool& hasTable, int& rc) {
    hasTable = false;
    std::vector<std::string> others;
    {
        sqlite::Statement tables;
        rc = tables.Prepare(
            db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        if (rc != SQLITE_OK) return {};
        while ((rc = tables.Step()) == SQLITE_ROW) {
            std::string name = tables.Text(0);
            if (name == "prefs") hasTable = true;
            else others.push_back(std::move(name));
        }
        if (rc != SQLITE_DONE) return {};
    }
    rc = SQLITE_OK;
    // Other tables beside ours are left alone; a file of other tables only is
    // someone else's database.
    if (!hasTable) return others.empty() ? std::string() : "it holds table '" + others.front() + "' and no prefs table";

    sqlite::Statement columns;
    rc = columns.Prepare(db, "PRAGMA table_info(prefs)");
    if (rc != SQLITE_OK) return {};
    std::string shape;
    while ((rc = columns.Step()) == SQLITE_ROW) {
        if (!shape.empty()) shape += ", ";
        shape += columns.Text(1) + " " + columns.Text(2);
        if (columns.Int(3)) shape += " NOT NULL";
        if (columns.Int(5)) shape += " PRIMARY KEY";
    }
    if (rc != SQLITE_DONE) return {};
    rc = SQLITE_OK;
    if (sqlite3_stricmp(shape.c_str(), "key TEXT PRIMARY KEY, value INTEGER NOT NULL") == 0) return {};
    return "its prefs table is (" + shape + "), not the game's";
}

}  // namespace

const char* PrefsStore::Schema() { return kCreateTable; }

const char* PrefsStore::UpsertSql() { return kUpsert; }

PrefsStore::OpenOutcome PrefsStore::Classify(int sqliteCode) {
    return IsDamage(sqliteCode) ? OpenOutcome::Damaged : OpenOutcome::Unwritable;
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

PrefsStore::~PrefsStore() = default;

void PrefsStore::CloseDatabase() {
    for (sqlite::Statement* s : {&upsert_, &delete_, &deleteAll_, &dataVersion_}) *s = sqlite::Statement();
    db_.Close();
}

PrefsStore::OpenOutcome PrefsStore::OpenDatabase(std::string& error) {
    saved_.clear();
    const Companions companions(path_);
    int rc = OpenStoreFile(db_, path_.string());
    auto fail = [&](OpenOutcome outcome) {
        if (error.empty()) error = db_.Error();
        CloseDatabase();
        companions.RemoveCreated();
        saved_.clear();
        return outcome;
    };
    error.clear();
    if (rc != SQLITE_OK) return fail(Classify(rc));
    if (db_.IsReadOnly()) {
        error = "the file is read-only";
        return fail(OpenOutcome::Unwritable);
    }

    // Read-only checks come first so that a file we then move aside is left
    // exactly as we found it.
    std::string verdict;
    if ((rc = QuickCheck(db_, verdict)) != SQLITE_OK) return fail(Classify(rc));
    if (verdict != "ok") {
        error = "integrity check: " + verdict;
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
    if (!hasTable && (rc = db_.Exec(kCreateTable)) != SQLITE_OK) return fail(Classify(rc));
    if ((rc = db_.Exec(kStorePragmas)) != SQLITE_OK) return fail(Classify(rc));
    {
        std::int64_t userVersion = 0;
        {
            sqlite::Statement version;
            if ((rc = version.Prepare(db_, "PRAGMA user_version")) != SQLITE_OK) return fail(Classify(rc));
            if ((rc = version.Step()) != SQLITE_ROW) return fail(Classify(rc));
            userVersion = version.Int(0);
        }
        rc = db_.Exec(("PRAGMA user_version = " + std::to_string(userVersion)).c_str());
        // Another instance holding the write lock is no reason to stop saving.
        if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) return fail(Classify(rc));
    }

    auto prepare = [&](sqlite::Statement& statement, const char* sql) {
        rc = statement.Prepare(db_, sql, /*persistent=*/true);
        return rc == SQLITE_OK;
    };
    if (!prepare(upsert_, kUpsert) || !prepare(delete_, kDelete) || !prepare(deleteAll_, kDeleteAll) ||
        !prepare(dataVersion_, "PRAGMA data_version"))
        return fail(Classify(rc));

    if ((rc = dataVersion_.Step()) != SQLITE_ROW) return fail(Classify(rc));
    seenVersion_ = dataVersion_.Int(0);
    dataVersion_.Reset();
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
        sqlite::Database db;
        int rc = db.Open(FileUri(path_, query), {.create = false, .readOnly = true, .uri = true});
        KeyMap<Row> rows;
        bool ok = rc == SQLITE_OK;
        if (ok) {
            bool hasTable = false;
            const std::string foreign = CheckSchema(db, hasTable, rc);
            ok = rc == SQLITE_OK && foreign.empty();
            if (!foreign.empty()) error = foreign;
            if (ok && hasTable) ok = LoadRows(db, rows, error);
        }
        if (!ok && error.empty()) error = db.Error();
        db.Close();
        companions.RemoveCreated();
        if (ok) {
            saved_ = std::move(rows);
            mode_ = Mode::ReadOnly;
            return true;
        }
    }
    return false;
}

bool PrefsStore::LoadRows(sqlite::Database& db, KeyMap<Row>& rows, std::string& error) {
    rows.clear();
    sqlite::Statement select;
    int rc = select.Prepare(db, kSelectAll);
    if (rc != SQLITE_OK) {
        error = db.Error();
        return false;
    }
    while ((rc = select.Step()) == SQLITE_ROW) {
        std::string key = select.Text(0);
        Row row;
        switch (select.Type(1)) {
            case SQLITE_INTEGER: {
                const std::int64_t v = select.Int(1);
                row.value = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, kMin, kMax));
                if (row.value != v) {
                    row.kind = Row::Kind::Saturated;
                    row.found = std::to_string(v);
                }
                break;
            }
            case SQLITE_FLOAT: {
                // Whole numbers that fit in 64 bits are stored as integers;
                // a real is a fraction or a number beyond them.
                const double v = select.Double(1);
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
                std::string text = select.Text(1);
                if (text.size() > 40) text = text.substr(0, 40) + "...";
                row.found = "'" + text + "'";
                break;
            }
            default:
                row.kind = Row::Kind::NotInteger;
                row.found = select.IsNull(1) ? std::string("NULL")
                                             : "a blob of " + std::to_string(select.Bytes(1)) + " bytes";
                break;
        }
        rows.insert_or_assign(std::move(key), std::move(row));
    }
    if (rc != SQLITE_DONE) {
        error = db.Error();
        rows.clear();
        return false;
    }
    return true;
}

void PrefsStore::Refresh() {
    if (mode_ != Mode::ReadWrite || !dataVersion_.IsPrepared()) return;
    const int rc = dataVersion_.Step();
    const std::int64_t version = rc == SQLITE_ROW ? dataVersion_.Int(0) : seenVersion_;
    dataVersion_.Reset();
    std::string error = rc == SQLITE_ROW ? "" : db_.Error();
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
    auto step = [&](sqlite::Statement& statement) {
        const int rc = statement.Step();
        if (rc != SQLITE_DONE) error = db_.Error();
        statement.Reset();
        return rc == SQLITE_DONE;
    };
    if (changes.wiped && !step(deleteAll_)) return false;
    for (const auto& [key, value] : changes.keys) {
        sqlite::Statement& statement = value ? upsert_ : delete_;
        statement.BindBorrowed(1, key);
        if (value) statement.Bind(2, std::int64_t{*value});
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
    // The write lock first, then the values: nobody can commit between
    // what this change reads and what it writes. What is not committed is
    // rolled back when the transaction goes.
    std::optional<sqlite::Transaction> transaction;
    if (mode_ == Mode::ReadWrite) {
        transaction.emplace(db_);
        if (transaction->ok()) Refresh();
        else error = db_.Error(), code = db_.ErrorCode();
    }
    const bool began = transaction && transaction->ok();
    change();
    const Changes changes = std::move(*open_);
    open_.reset();

    if (changes.Empty()) {
        if (began) transaction->Commit();
        return true;
    }
    revision_ = NextRevision();  // saved or kept for the session, the values changed
    if (began && WriteChanges(changes, error)) {
        if (transaction->Commit() == SQLITE_OK) {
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
        error = db_.Error();
        code = db_.ErrorCode();
    } else if (began) {
        code = db_.ErrorCode();
    }
    transaction.reset();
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
