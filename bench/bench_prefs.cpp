// What PlayerPrefs adds on top of the SQLite write it wraps. One iteration is
// 10,000 SetInt calls cycling through 100 keys ("Key0" .. "Key99", the way the
// game overwrites a fixed set of keys), each value the write's index, on a
// fresh database in a new temp folder. The SQLite side does the same upserts
// with the same open flags, pragmas, table and statement (the store's own)
// and one write transaction (BEGIN IMMEDIATE ... COMMIT) per write; what
// PlayerPrefs adds is asking whether another instance committed, and its
// mirror of the table.
// Opening and closing (integrity check, final checkpoint) are not timed.
#include "bench/ratio.h"
#include "bench/store_baseline.h"
#include "platform/prefs/player_prefs.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

constexpr int kWrites = 10000;
constexpr int kKeys = 100;

const std::vector<std::string>& Keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < kKeys; ++i) k.push_back("Key" + std::to_string(i));
        return k;
    }();
    return keys;
}

void BM_PrefsSetInt(benchmark::State& state) {
    const auto& keys = Keys();
    for (auto _ : state) {
        state.PauseTiming();
        {
            citybus::test::TempDir dir;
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
            citybus::test::TempDir dir;
            platform::sqlite::Database db;
            platform::sqlite::Statement upsert;
            if (!citybus::bench::OpenStoreBaseline(dir.File(platform::PrefsStore::kFileName),
                                                   platform::PrefsStore::Schema(), platform::PrefsStore::UpsertSql(),
                                                   db, upsert)) {
                state.SkipWithError(db.Error().c_str());
                break;
            }
            state.ResumeTiming();
            for (int i = 0; i < kWrites; ++i) {
                upsert.BindBorrowed(1, keys[i % kKeys]);
                upsert.Bind(2, std::int64_t{i});
                db.Exec("BEGIN IMMEDIATE");
                if (upsert.Step() != SQLITE_DONE) state.SkipWithError(db.Error().c_str());
                upsert.Reset();
                if (db.Exec("COMMIT") != SQLITE_OK) state.SkipWithError(db.Error().c_str());
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}

// Both sides write to the disk: timed in alternating runs, the same time a side.
constexpr int kTurns = 4;
[[maybe_unused]] const int registered = [] {
    citybus::bench::RegisterInTurns(kTurns, {"BM_PrefsSetInt", BM_PrefsSetInt}, {"BM_SqliteUpsert", BM_SqliteUpsert},
                                    [](benchmark::internal::Benchmark* b) {
                                        b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(
                                            citybus::bench::FullOrQuick(2.0, 0.5) / kTurns);
                                    });
    return 0;
}();

}  // namespace

CITYBUS_RATIO("prefs_setint_vs_sqlite", "BM_PrefsSetInt", "BM_SqliteUpsert", 1.2);
