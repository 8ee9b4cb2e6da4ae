#pragma once
// Player preferences: 32-bit integers stored by key in an SQLite database in
// the data folder. Every write is committed before it returns; reads come from
// an in-memory mirror of the table loaded at open.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

/// One key-value store. Not thread-safe: give it a single owner, or go
/// through the PlayerPrefs facade, which serialises calls.
class PrefsStore {
public:
    /// File name of the database inside the data folder.
    static constexpr const char* kFileName = "prefs.sqlite3";

    /// Opens or creates `<dataDir>/prefs.sqlite3` (creating the folder too).
    /// A database that cannot be opened or fails its integrity check is
    /// renamed to `prefs.sqlite3.corrupt-<UTC timestamp>` with one error line
    /// and a fresh one is started. If no file can be used at all, the store
    /// logs an error and keeps its values in memory only. Never null.
    static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& dataDir);
    /// A store that lives in memory only and is lost when destroyed.
    static std::unique_ptr<PrefsStore> InMemory();

    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    /// The stored value, or `defaultValue` when the key has none.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    /// Stores the value; committed to the database before returning. A write
    /// the database refuses is logged and the value is kept for this session.
    void SetInt(std::string_view key, std::int32_t value);
    bool HasKey(std::string_view key) const;
    /// Removes the key; committed before returning.
    void DeleteKey(std::string_view key);
    /// Removes every key; committed before returning.
    void DeleteAll();

    /// True when values reach a database file (false for memory-only stores).
    bool IsPersistent() const { return db_ != nullptr; }
    /// Path of the database file; empty for memory-only stores.
    const std::filesystem::path& Path() const { return path_; }

private:
    PrefsStore() = default;

    // What a failed open means for the file: damaged files are moved aside
    // and replaced; a file we merely cannot use now (locked, no permission,
    // disk error) is left alone so the player's data is not thrown away.
    enum class OpenOutcome { Ok, Damaged, Unavailable };
    static OpenOutcome Classify(int sqliteCode);

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };

    OpenOutcome OpenDatabase(std::string& error);
    void CloseDatabase();
    bool Execute(sqlite3_stmt* statement, std::string_view what, std::string_view key);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::unordered_map<std::string, std::int32_t, KeyHash, std::equal_to<>> cache_;
};

/// The process-wide store the game uses. `Open` it once at start with the data
/// folder; until then (and after `Close`) calls work on a memory-only store,
/// with one warning when that store is first used. Safe to call from any
/// thread; calls are serialised.
class PlayerPrefs {
public:
    /// Opens `<dataDir>/prefs.sqlite3` as the current store, closing the
    /// previous one. Returns false if the store fell back to memory only.
    static bool Open(const std::filesystem::path& dataDir);
    /// Closes the current store; everything written is already committed.
    static void Close();

    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static void SetInt(std::string_view key, std::int32_t value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
};

}  // namespace platform
