// Analytics costs on the main thread.
//
// 1. What the manager and both services add on top of the SQLite writes that
//    make each event durable. One iteration is 10,000 LogEvent calls
//    (numbered level events, debug mode off) with both services started, on
//    a fresh outbox in a new temp folder: 20,000 committed rows. The SQLite
//    side inserts the same 20,000 rows (the same values, the time stamp made
//    per row as the services do) into the same table with the same open
//    flags, pragmas, statement (the outbox's own) and one transaction per
//    row. Opening, the integrity check and closing are not timed.
//
// 2. A frame of a level while the uploader keeps retrying against a
//    collector that accepts connections and never answers, against the same
//    level with no collector. Each side builds the level afresh and runs the
//    same frames from the same start, so both time the same world; one event
//    is logged every 30 frames on both. Drawing is left out, as in the
//    busiest-level benchmark.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

#include "analytics/QXAnalyticsManager.h"
#include "bench/ratio.h"
#include "bench/store_baseline.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/SessionManager.h"
#include "gameplay/UIManager.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "platform/app/application.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "scenes/scenes.h"
#include "tests/support/silent_server.h"
#include "tests/support/temp_dir.h"

namespace {

// The quick run logs half as many events a side.
const int kEvents = citybus::bench::FullOrQuick(10000, 5000);

using citybus::test::TempDir;

// The boot scene's SDK root: the built-in configuration starts both services.
analytics::QXAnalyticsManager* BootManager(platform::Engine& engine) {
    analytics::QXAnalyticsManager* manager = nullptr;
    engine.BuildScene("Splash", [&](platform::Scene&) {
        manager = platform::GameObject::Create("QXAllPlugins")->AddComponent<analytics::QXAnalyticsManager>();
    });
    engine.Tick(1.0 / 60);
    return manager;
}

void BM_AnalyticsLogEvent(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            TempDir dir;
            platform::AnalyticsClients::Open({dir.Path(), {}, {}});
            platform::Engine engine;
            analytics::QXAnalyticsManager* manager = BootManager(engine);
            if (!platform::AnalyticsClients::Flurry().IsStarted() || !platform::AnalyticsClients::Platform().IsInitialised()) {
                state.SkipWithError("the services did not start");
                platform::AnalyticsClients::Close();
                break;
            }
            state.ResumeTiming();
            for (int i = 0; i < kEvents; ++i) manager->LogEvent(analytics::QXAnalyticsEvent::LevelComplete, i % 20 + 1);
            state.PauseTiming();
            platform::AnalyticsClients::Close();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_SqliteInsertEvents(benchmark::State& state) {
    // Ids as the services make them; the benchmark's services carry no version.
    const std::string session(32, 'a');
    const std::string install(32, 'b');
    const char* services[] = {"flurry", "platform"};
    for (auto _ : state) {
        state.PauseTiming();
        {
            TempDir dir;
            platform::sqlite::Database db;
            platform::sqlite::Statement insert;
            if (!citybus::bench::OpenStoreBaseline(dir.File(platform::AnalyticsOutbox::kFileName),
                                                   platform::AnalyticsOutbox::Schema(),
                                                   platform::AnalyticsOutbox::InsertSql(), db, insert)) {
                state.SkipWithError(db.Error().c_str());
                break;
            }
            std::string name;
            state.ResumeTiming();
            for (int i = 0; i < kEvents; ++i) {
                const int number = i % 20 + 1;
                name = "level-" + std::to_string(number) + "-complete";
                for (const char* service : services) {
                    const std::string time = platform::FormatIsoUtc(std::chrono::system_clock::now());
                    insert.BindBorrowed(1, service);
                    insert.BindBorrowed(2, session);
                    insert.Bind(3, std::int64_t{i + 1});
                    insert.BindBorrowed(4, time);
                    insert.BindBorrowed(5, name);
                    insert.Bind(6, std::int64_t{number});
                    insert.BindBorrowed(7, install);
                    insert.BindNull(8);
                    if (insert.Step() != SQLITE_DONE) state.SkipWithError(db.Error().c_str());
                    insert.Reset();
                }
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

// Both sides write to the disk: timed in alternating runs (the same time a
// side in all), so that a stretch of the machine's writing back falls on both.
constexpr int kInsertTurns = 4;
[[maybe_unused]] const int registeredInserts = [] {
    citybus::bench::RegisterInTurns(kInsertTurns, {"BM_AnalyticsLogEvent", BM_AnalyticsLogEvent},
                                    {"BM_SqliteInsertEvents", BM_SqliteInsertEvents},
                                    [](benchmark::internal::Benchmark* b) {
                                        b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(
                                            citybus::bench::FullOrQuick(2.0, 1.0) / kInsertTurns);
                                    });
    return 0;
}();

// ---- frames while the uploader retries --------------------------------------

constexpr double kStep = 0.02;
// The quick run times half as many frames a turn.
const int kFrames = citybus::bench::FullOrQuick(1500, 750);
constexpr int kWarmUp = 100;

// Level 0 in play: the objective closed, the countdown kept from ending.
struct LevelInPlay {
    TempDir dir;
    platform::Engine engine;
    platform::PhysicsWorld world{engine};

    explicit LevelInPlay(const std::string& collector) {
        platform::AnalyticsClientsOptions o;
        o.dataDir = dir.Path();
        o.uploader.collectorUrl = collector;
        o.uploader.request.totalTimeoutMs = 200;
        o.uploader.firstRetry = std::chrono::milliseconds(10);
        o.uploader.maxRetry = std::chrono::milliseconds(50);
        platform::AnalyticsClients::Open(o);
        platform::AnalyticsClients::Platform().GameStart();
        for (int i = 0; i < 300; ++i) platform::AnalyticsClients::Platform().CustomEvent("queued");

        scenes::RegisterGameplayScene(engine);
        gameplay::SessionManager::CurrentLevel = 0;
        engine.LoadSceneImmediate(scenes::kGameplayScene);
        engine.Tick(kStep);
        if (auto* manager = gameplay::GamePlayManager::Instance.Get()) {
            if (manager->mUImanager) manager->mUImanager->ExitObjectivePanel();
            manager->Timee = 1e9f;
        }
        engine.RunFrames(kWarmUp, kStep);
    }
    ~LevelInPlay() { platform::AnalyticsClients::Close(); }
};

void RunLevelFrames(benchmark::State& state, const std::string& collector) {
    LevelInPlay level(collector);
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 30 == 0) platform::AnalyticsClients::Platform().CustomEvent("level-1-play", 1);
        level.engine.Tick(kStep);
    }
    if (auto* uploader = platform::AnalyticsClients::Uploader())
        state.counters["failed_tries"] = static_cast<double>(uploader->failedTries());
}

void BM_LevelFrameUploaderRetrying(benchmark::State& state) {
    citybus::test::SilentServer collector;
    if (!collector.ok()) {
        state.SkipWithError("no loopback socket");
        return;
    }
    // The uploader's lines (one warning) are not what is measured.
    platform::Debug::ClearSinks();
    RunLevelFrames(state, collector.Url("/collect"));
}

void BM_LevelFrameNoCollector(benchmark::State& state) {
    platform::Debug::ClearSinks();
    RunLevelFrames(state, "");
}

// The quick run repeats the same frames fewer times. The sides take turns,
// so that neither is always the first level built in the process nor timed
// alone in a stretch of the machine's load.
const int kRepetitions = citybus::bench::FullOrQuick(5, 2);
[[maybe_unused]] const int registeredFrames = [] {
    citybus::bench::RegisterInTurns(kRepetitions, {"BM_LevelFrameUploaderRetrying", BM_LevelFrameUploaderRetrying},
                                    {"BM_LevelFrameNoCollector", BM_LevelFrameNoCollector},
                                    [](benchmark::internal::Benchmark* b) {
                                        b->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
                                    });
    return 0;
}();

}  // namespace

CITYBUS_RATIO("analytics_logevent_vs_sqlite", "BM_AnalyticsLogEvent", "BM_SqliteInsertEvents", 1.3);
CITYBUS_RATIO("level_frame_uploader_retrying_vs_no_collector", "BM_LevelFrameUploaderRetrying",
              "BM_LevelFrameNoCollector", 1.05);
