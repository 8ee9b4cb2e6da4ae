#pragma once
// Player preferences: 32-bit integers stored by key in an SQLite database in
// the data folder.
//
// Several processes may share one data folder (QA runs two instances side by
// side), so the in-memory mirror of the table is only a cache: every read
// first asks SQLite whether another connection has committed since the mirror
// was loaded (PRAGMA data_version) and reloads it if so, and every change runs
// in a write transaction (BEGIN IMMEDIATE) that reads the stored value under
// the write lock. A read-modify-write such as "add 200 cash" therefore never
// loses another process's change. `Update` groups several changes into one
// transaction: all of them reach the file, or none does.
//
// Values in the file are taken as they are found and never rewritten by a
// read: a number beyond 32 bits reads as the nearest 32-bit value, anything
// that is not a whole number (text, a blob, 2.5) reads as the caller's
// default, each with one warning line naming the key. A stored change replaces
// the row as usual.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/prefs/sqlite.h"

namespace platform {

/// What a value outside its valid range reads as.
enum class Outside {
    Clamp,    // the nearest valid value (counters)
    Default,  // the caller's default (settings whose values are choices)
};

/// One key-value store. Not thread-safe: give it a single owner, or go
/// through the PlayerPrefs facade, which serialises calls.
class PrefsStore {
public:
    /// File name of the database inside the data folder.
    static constexpr const char* kFileName = "prefs.sqlite3";

    /// Where changes go.
    enum class Mode {
        ReadWrite,   // the database file; changes are committed before a call returns
        ReadOnly,    // the saved values as they were at open; changes last for this session only
        MemoryOnly,  // nothing saved and nothing to read; changes last for this session only
    };

    /// Opens or creates `<dataDir>/prefs.sqlite3` (creating the folder too).
    /// A database that cannot be opened, fails its integrity check or holds
    /// tables that are not the game's is renamed to
    /// `prefs.sqlite3.corrupt-<UTC timestamp>` with one error line and a fresh
    /// one is started. A database that reads but cannot be written (read-only
    /// folder or file, full disk, an unusable `-shm`) is read once and played
    /// with read-only, with one error line saying progress will not be saved;
    /// no `-wal` or `-shm` file is left behind that was not there before. If no
    /// file can be read at all, the store logs an error and keeps its values in
    /// memory only. Never null.
    static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& dataDir);
    /// A store that lives in memory only and is lost when destroyed.
    static std::unique_ptr<PrefsStore> InMemory();

    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    /// The current value (this session's view: the file, with another
    /// process's commits, plus changes this session could not save), or
    /// `defaultValue` when the key has none.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    /// As GetInt, limited to [lo, hi]: a value outside (from the file or this
    /// session) reads clamped or as `defaultValue`, with one warning naming
    /// the key. Counters and settings whose value must stay meaningful.
    std::int32_t GetIntInRange(std::string_view key, std::int32_t defaultValue, std::int32_t lo, std::int32_t hi,
                               Outside outside = Outside::Clamp);
    bool HasKey(std::string_view key);
    /// Stores the value; committed to the database before returning. A write
    /// the database refuses is kept for this session and logged as Update says.
    void SetInt(std::string_view key, std::int32_t value);
    /// Removes the key; committed before returning.
    void DeleteKey(std::string_view key);
    /// Removes every key; committed before returning.
    void DeleteAll();

    /// Runs `change` inside one write transaction: the reads it makes through
    /// this store see the stored values under the write lock (and its own
    /// changes), and all the changes it makes are committed together or not
    /// at all. When they cannot be saved they are kept for this session and
    /// the failure is logged, once for each reason (locked, disk full, ...)
    /// a change could not be saved. Calls made inside `change` must come from
    /// the same thread; an Update inside `change` joins this one. Returns true
    /// when the changes reached the file (or there were none).
    bool Update(const std::function<void()>& change);

    /// A number that differs whenever a value read from this store may
    /// differ: after a change made through it, after another connection's
    /// commit (looked for by this call, as by every read) and from one store
    /// to the next. One query, so a display may ask every frame and read its
    /// value again only when the number moved.
    std::uint64_t Revision();

    Mode mode() const { return mode_; }
    /// True when changes reach a database file (false for read-only and
    /// memory-only stores).
    bool IsPersistent() const { return mode_ == Mode::ReadWrite; }
    /// Path of the database file; empty for memory-only stores.
    const std::filesystem::path& Path() const { return path_; }
    /// Number of changes (single writes or whole updates) that did not reach
    /// the file since the store was opened; 0 means everything was saved.
    int UnsavedChanges() const { return unsavedCount_; }

    /// The table and the statement every stored value goes through, for the
    /// benchmark's plain SQLite baseline.
    static const char* Schema();
    static const char* UpsertSql();
    /// The value as saved in the file, ignoring this session's unsaved
    /// changes; `defaultValue` when the file has none (or there is no file).
    std::int32_t GetSavedInt(std::string_view key, std::int32_t defaultValue = 0);

private:
    PrefsStore();

    // What a failed open means for the file: damaged files are moved aside
    // and replaced; a file we cannot write now (read-only, full disk, locked)
    // is read without writing so the player's data is neither lost nor
    // hidden.
    enum class OpenOutcome { Ok, Damaged, Unwritable };
    static OpenOutcome Classify(int sqliteCode);

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    template <typename V>
    using KeyMap = std::unordered_map<std::string, V, KeyHash, std::equal_to<>>;

    // One row as found in the file.
    struct Row {
        enum class Kind { Int, Saturated, NotInteger };
        Kind kind = Kind::Int;
        std::int32_t value = 0;  // meaningless for NotInteger
        std::string found;       // the stored text, for the warning of a bad row
    };
    // Changes not (yet) in the file: a value, or nullopt for a removed key;
    // `wiped` hides every stored row.
    struct Changes {
        KeyMap<std::optional<std::int32_t>> keys;
        bool wiped = false;
        bool Empty() const { return keys.empty() && !wiped; }
    };

    OpenOutcome OpenDatabase(std::string& error);
    bool OpenReadOnly(std::string& error);
    void CloseDatabase();
    static bool LoadRows(sqlite::Database& db, KeyMap<Row>& rows, std::string& error);
    // Reloads the mirror when another connection committed since it was read.
    void Refresh();
    bool WriteChanges(const Changes& changes, std::string& error);
    void KeepForSession(const Changes& changes);
    void WarnOnce(std::string_view key, const std::string& text);

    Mode mode_ = Mode::MemoryOnly;
    std::filesystem::path path_;
    sqlite::Database db_;
    sqlite::Statement upsert_;
    sqlite::Statement delete_;
    sqlite::Statement deleteAll_;
    sqlite::Statement dataVersion_;
    std::int64_t seenVersion_ = -1;
    std::uint64_t revision_;
    bool refreshFailed_ = false;

    KeyMap<Row> saved_;            // the file's rows as last read
    Changes session_;              // this session's changes that did not reach the file
    std::optional<Changes> open_;  // the changes of the Update in progress
    int unsavedCount_ = 0;
    std::unordered_set<std::string> warned_;
    std::unordered_set<int> failedKinds_;  // SQLite's primary codes of the writes that failed
};

/// The process-wide store the game uses. `Open` it once at start with the data
/// folder; until then (and after `Close`) calls work on a memory-only store,
/// with one warning when that store is first used. Safe to call from any
/// thread; calls are serialised, and an `Update` holds the store for its
/// whole change, so the change may call these functions (and the progress
/// facade) freely: they act inside the transaction.
class PlayerPrefs {
public:
    /// Opens `<dataDir>/prefs.sqlite3` as the current store, closing the
    /// previous one. Returns false if the store cannot save (read-only or
    /// memory only).
    static bool Open(const std::filesystem::path& dataDir);
    /// Closes the current store; everything written is already committed.
    static void Close();

    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static std::int32_t GetIntInRange(std::string_view key, std::int32_t defaultValue, std::int32_t lo,
                                      std::int32_t hi, Outside outside = Outside::Clamp);
    static void SetInt(std::string_view key, std::int32_t value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    /// See PrefsStore::Update.
    static bool Update(const std::function<void()>& change);

    /// See PrefsStore::Revision; differs too when another store is opened.
    static std::uint64_t Revision();
    /// See PrefsStore::UnsavedChanges and GetSavedInt.
    static int UnsavedChanges();
    static std::int32_t GetSavedInt(std::string_view key, std::int32_t defaultValue = 0);
};

}  // namespace platform
