// What PlayerPrefs adds on top of the SQLite write it wraps. One iteration is
// 10,000 SetInt calls cycling through 100 keys ("Key0" .. "Key99", the way the
// game overwrites a fixed set of keys), each value the write's index, on a
// fresh database in a new temp folder. The SQLite side does the same upserts
// with the same open flags, pragmas, statement and one write transaction
// (BEGIN IMMEDIATE ... COMMIT) per write; what PlayerPrefs adds is asking
// whether another instance committed, and its mirror of the table.
// Opening and closing (integrity check, final checkpoint) are not timed.
#include "bench/ratio.h"
#include "platform/prefs/player_prefs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kWrites = 10000;
constexpr int kKeys = 100;

// Must match platform/prefs/player_prefs.cpp for the ratio to mean anything.
constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

const std::vector<std::string>& Keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < kKeys; ++i) k.push_back("Key" + std::to_string(i));
        return k;
    }();
    return keys;
}

class BenchDir {
public:
    BenchDir() {
        std::string pattern = "/tmp/citybus-bench-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void BM_PrefsSetInt(benchmark::State& state) {
    const auto& keys = Keys();
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchDir dir;
            if (!platform::PlayerPrefs::Open(dir.Path())) {
                state.SkipWithError("cannot open the prefs database");
                break;
            }
            state.ResumeTiming();
            for (int i = 0; i < kWrites; ++i) platform::PlayerPrefs::SetInt(keys[i % kKeys], i);
            state.PauseTiming();
            platform::PlayerPrefs::Close();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}

void BM_SqliteUpsert(benchmark::State& state) {
    const auto& keys = Keys();
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchDir dir;
            const auto path = dir.Path() / platform::PrefsStore::kFileName;
            sqlite3* db = nullptr;
            sqlite3_stmt* upsert = nullptr;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK ||
                sqlite3_busy_timeout(db, 2000) != SQLITE_OK ||
                sqlite3_exec(db, kPragmas, nullptr, nullptr, nullptr) != SQLITE_OK ||
                sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
                sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(db));
                sqlite3_close(db);
                break;
            }
            state.ResumeTiming();
            for (int i = 0; i < kWrites; ++i) {
                const std::string& key = keys[i % kKeys];
                sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                sqlite3_bind_int(upsert, 2, i);
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
                sqlite3_reset(upsert);
                sqlite3_clear_bindings(upsert);
                if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                    state.SkipWithError(sqlite3_errmsg(db));
            }
            state.PauseTiming();
            sqlite3_finalize(upsert);
            sqlite3_close(db);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}

BENCHMARK(BM_PrefsSetInt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(citybus::bench::FullOrQuick(2.0, 0.5));
BENCHMARK(BM_SqliteUpsert)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(citybus::bench::FullOrQuick(2.0, 0.5));

}  // namespace

CITYBUS_RATIO("prefs_setint_vs_sqlite", "BM_PrefsSetInt", "BM_SqliteUpsert", 1.2);
