// Analytics costs on the main thread.
//
// 1. What the manager and both services add on top of the SQLite writes that
//    make each event durable. One iteration is 10,000 LogEvent calls
//    (numbered level events, debug mode off) with both services started, on
//    a fresh outbox in a new temp folder: 20,000 committed rows. The SQLite
//    side inserts the same 20,000 rows (the same columns, the time stamp made
//    per row as the services do) into the same table with the same open
//    flags, pragmas, statement and one transaction per row. Opening, the
//    integrity check and closing are not timed.
//
// 2. A frame of a level while the uploader keeps retrying against a
//    collector that accepts connections and never answers, against the same
//    level with no collector. Each side builds the level afresh and runs the
//    same frames from the same start, so both time the same world; one event
//    is logged every 30 frames on both. Drawing is left out, as in the
//    busiest-level benchmark.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "analytics/QXAnalyticsManager.h"
#include "bench/ratio.h"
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

namespace {

// The quick run logs half as many events a side.
const int kEvents = citybus::bench::FullOrQuick(10000, 5000);

// Must match platform/analyticsclients/outbox.cpp for the ratio to mean anything.
constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS events("
    "id INTEGER PRIMARY KEY, service TEXT NOT NULL, session TEXT NOT NULL, seq INTEGER NOT NULL, "
    "time TEXT NOT NULL, event TEXT NOT NULL, number INTEGER)";
constexpr const char* kInsert =
    "INSERT INTO events(service, session, seq, time, event, number) VALUES(?1, ?2, ?3, ?4, ?5, ?6)";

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
            BenchDir dir;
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
    const std::string session(32, 'a');
    const char* services[] = {"flurry", "platform"};
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchDir dir;
            const auto path = dir.Path() / platform::AnalyticsOutbox::kFileName;
            sqlite3* db = nullptr;
            sqlite3_stmt* insert = nullptr;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK ||
                sqlite3_busy_timeout(db, 2000) != SQLITE_OK ||
                sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
                sqlite3_exec(db, kPragmas, nullptr, nullptr, nullptr) != SQLITE_OK ||
                sqlite3_prepare_v3(db, kInsert, -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr) != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(db));
                sqlite3_close(db);
                break;
            }
            std::string name;
            state.ResumeTiming();
            for (int i = 0; i < kEvents; ++i) {
                const int number = i % 20 + 1;
                name = "level-" + std::to_string(number) + "-complete";
                for (int s = 0; s < 2; ++s) {
                    const std::string time = platform::FormatIsoUtc(std::chrono::system_clock::now());
                    sqlite3_bind_text(insert, 1, services[s], -1, SQLITE_STATIC);
                    sqlite3_bind_text(insert, 2, session.data(), static_cast<int>(session.size()), SQLITE_STATIC);
                    sqlite3_bind_int64(insert, 3, i + 1);
                    sqlite3_bind_text(insert, 4, time.data(), static_cast<int>(time.size()), SQLITE_STATIC);
                    sqlite3_bind_text(insert, 5, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
                    sqlite3_bind_int64(insert, 6, number);
                    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
                    sqlite3_reset(insert);
                    sqlite3_clear_bindings(insert);
                }
            }
            state.PauseTiming();
            sqlite3_finalize(insert);
            sqlite3_close(db);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK(BM_AnalyticsLogEvent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(citybus::bench::FullOrQuick(2.0, 1.0));
BENCHMARK(BM_SqliteInsertEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(citybus::bench::FullOrQuick(2.0, 1.0));

// ---- frames while the uploader retries --------------------------------------

constexpr double kStep = 0.02;
constexpr int kFrames = 1500;
constexpr int kWarmUp = 100;

// Accepts connections into its backlog and never reads or answers.
class SilentCollector {
public:
    SilentCollector() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, SOMAXCONN) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~SilentCollector() { ::close(fd_); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/collect"; }
    bool ok() const { return port_ > 0; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Level 0 in play: the objective closed, the countdown kept from ending.
struct LevelInPlay {
    BenchDir dir;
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
    SilentCollector collector;
    if (!collector.ok()) {
        state.SkipWithError("no loopback socket");
        return;
    }
    // The uploader's lines (one warning) are not what is measured.
    platform::Debug::ClearSinks();
    RunLevelFrames(state, collector.Url());
}

void BM_LevelFrameNoCollector(benchmark::State& state) {
    platform::Debug::ClearSinks();
    RunLevelFrames(state, "");
}

// The quick run repeats the same frames fewer times.
const int kRepetitions = citybus::bench::FullOrQuick(5, 2);
BENCHMARK(BM_LevelFrameUploaderRetrying)->Unit(benchmark::kMicrosecond)->Iterations(kFrames)->Repetitions(kRepetitions);
BENCHMARK(BM_LevelFrameNoCollector)->Unit(benchmark::kMicrosecond)->Iterations(kFrames)->Repetitions(kRepetitions);

}  // namespace

CITYBUS_RATIO("analytics_logevent_vs_sqlite", "BM_AnalyticsLogEvent", "BM_SqliteInsertEvents", 1.3);
CITYBUS_RATIO("level_frame_uploader_retrying_vs_no_collector", "BM_LevelFrameUploaderRetrying",
              "BM_LevelFrameNoCollector", 1.05);
