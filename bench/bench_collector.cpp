// citybus-collector's costs, each beside the plain thing it wraps:
// - ingest: one iteration is one batch of 100 simulated events POSTed to an
//   in-process collector (HTTP, the check of every event, the store's
//   commit), against the same rows written straight into the same store
//   (SQLite: the store's schema, pragmas and statement in one transaction;
//   ClickHouse: the same JSONEachRow insert over its HTTP interface).
//   items_per_second is one collector's events per second into the store.
// - the dashboard's queries on 10 million simulated events in ClickHouse:
//   GET /api/report against the same statements sent straight to ClickHouse.
//   The rows are made inside ClickHouse (INSERT ... SELECT FROM numbers), in
//   a server of the benchmark's own whose data folder is kept under the
//   build folder: the first run loads them, later runs find them.
//   CITYBUS_BENCH_DASHBOARD_EVENTS=N makes N events instead (0: skipped), or
//   --benchmark_filter=-10M leaves both out.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "app/collector/clickhouse_store.h"
#include "app/collector/collector_server.h"
#include "app/collector/event_store.h"
#include "app/collector/figures.h"
#include "app/collector/simulate.h"
#include "app/collector/sqlite_store.h"
#include "bench/ratio.h"
#include "platform/prefs/sqlite.h"
#include "tests/support/services.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace app::collector;

constexpr std::size_t kBatch = 100;

// Batches of simulated events, each key new: the collector never sees a repeat.
struct Batches {
    std::vector<std::vector<CollectedEvent>> events;
    std::vector<std::string> bodies;
    explicit Batches(int installs) {
        SimulateOptions sim;
        const std::int64_t now = NowMs();
        for (int i = 0; i < installs; ++i) {
            const auto all = SyntheticInstall(sim, i, now);
            for (std::size_t at = 0; at + kBatch <= all.size(); at += kBatch) {
                events.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + kBatch));
                bodies.push_back(BatchJson(all, at, kBatch));
            }
        }
    }
};

const Batches& TheBatches() {
    static const Batches b(3000);
    return b;
}

citybus::test::ClickHouseServer& ClickHouse() {
    auto& s = citybus::test::ClickHouseServer::Shared();
    return s;
}

void PostAll(benchmark::State& state, EventStore& store) {
    CollectorOptions o;
    o.port = 0;
    o.rates.requestsPerSecond = 0;
    o.rates.bytesPerSecond = 0;
    CollectorServer server(store, o);
    std::string error;
    if (!server.Start(error)) return state.SkipWithError(error.c_str());
    httplib::Client client("127.0.0.1", server.Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const Batches& b = TheBatches();
    std::size_t i = 0;
    for (auto _ : state) {
        auto res = client.Post("/collect", b.bodies[i++ % b.bodies.size()], "application/json");
        if (!res || res->status != 200) return state.SkipWithError("the collector did not take a batch");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}

void BM_CollectorIngestSqlite(benchmark::State& state) {
    citybus::test::TempDir dir;
    std::string error;
    auto store = OpenStore("sqlite:" + dir.File("e.sqlite3").string(), error);
    PostAll(state, *store);
}

void BM_PlainInsertSqlite(benchmark::State& state) {
    citybus::test::TempDir dir;
    platform::sqlite::Database db;
    db.Open(dir.File("e.sqlite3").string());
    db.Exec(SqliteStore::Pragmas());
    db.Exec(SqliteStore::Schema());
    platform::sqlite::Statement insert;
    insert.Prepare(db, SqliteStore::InsertSql(), /*persistent=*/true);
    const Batches& b = TheBatches();
    std::size_t i = 0;
    for (auto _ : state) {
        platform::sqlite::Transaction tx(db);
        for (const CollectedEvent& e : b.events[i++ % b.events.size()]) {
            SqliteStore::BindEvent(insert, e, e.timeMs);
            insert.Step();
            insert.Reset();
        }
        tx.Commit();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}

std::string FreshDatabase(const char* stem) { return std::string(stem) + std::to_string(std::random_device{}()); }

void BM_CollectorIngestClickHouse(benchmark::State& state) {
    if (!ClickHouse().Running()) return state.SkipWithError("no clickhouse-server");
    std::string error;
    const std::string db = FreshDatabase("bench_ingest_");
    auto store = OpenStore(ClickHouse().Store(db), error);
    PostAll(state, *store);
    ClickHouse().Query("DROP DATABASE " + db);  // no merges of it while the next benchmarks run
}

void BM_PlainInsertClickHouse(benchmark::State& state) {
    if (!ClickHouse().Running()) return state.SkipWithError("no clickhouse-server");
    const std::string db = FreshDatabase("bench_plain_");
    ClickHouseStore store("127.0.0.1", ClickHouse().HttpPort(), db);
    store.EnsureSchema();
    httplib::Client client("127.0.0.1", ClickHouse().HttpPort());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const std::string path = "/?query=INSERT%20INTO%20" + db + ".events%20FORMAT%20JSONEachRow";
    const Batches& b = TheBatches();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string rows;
        for (const CollectedEvent& e : b.events[i++ % b.events.size()]) rows += ClickHouseStore::JsonRow(e, e.timeMs / 1000) + "\n";
        auto res = client.Post(path.c_str(), rows, "text/plain");
        if (!res || res->status != 200) return state.SkipWithError("ClickHouse did not take the rows");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
    ClickHouse().Query("DROP DATABASE " + db);
}

// The dashboard's events: CITYBUS_BENCH_DASHBOARD_EVENTS of them (ten
// million unless set; 0 skips both benchmarks), 50 a player over 30 days,
// made inside ClickHouse and merged into one part a month. The server's data
// folder is kept under the build folder, named after the count and a hash
// of the schema and the generating statement, so that a later run finds
// them loaded; a folder of an older schema or statement is removed.
std::int64_t DashboardEvents() {
    const char* text = std::getenv("CITYBUS_BENCH_DASHBOARD_EVENTS");
    if (!text || !*text) return 10'000'000;
    std::int64_t n = -1;
    const auto [end, ec] = std::from_chars(text, text + std::strlen(text), n);
    return ec == std::errc() && *end == '\0' && n >= 0 ? n : 10'000'000;
}

// Player i's events k = 0..49: the two services' copies of 25 events in 5
// sessions on days drawing nearer to today; each pair of events a level
// played and its outcome, up to a furthest level (1-13) where the player
// fails, watches videos, clicks promoted games, answers the rate-us prompt.
std::string GenerateSql(const std::string& database, std::int64_t events) {
    return "INSERT INTO " + database +
           ".events SELECT lower(hex(MD5(toString(i)))) AS install, if(k % 2 = 0, 'flurry', 'platform') AS service, "
           "lower(hex(MD5(concat(toString(i), '-', toString(s))))) AS session, toUInt64(p % 5 + 1) AS seq, "
           "(toInt64(today()) - ago) * 86400000 + 36000000 + p * 60000 AS time, "
           "toDate(toUInt16(toInt64(today()) - ago)) AS day, "
           "multiIf(p % 2 = 0, concat('level-', toString(L), '-play'), L < F, concat('level-', toString(L), '-complete'), "
           "h % 3 = 0, concat('level-', toString(L), '-failed'), "
           "['watch-video-EarnCoins', 'watch-video-UnlcokLVL', 'watch_video_for_cash_bundle', "
           "'cp_icon_clk_com.maker.taxirush', 'cp_inter_clk_com.maker.towtruck', 'rateus-in-game', 'rateus-yes', "
           "'rateus-no', 'OnApplicationPause', 'shop-open'][h % 10 + 1]) AS event, "
           "if(p % 2 = 0 OR L < F OR h % 3 = 0, toNullable(toInt64(L)), NULL) AS number, '0.1.0' AS version, "
           "toUInt8(if(p % 2 = 0 OR L < F OR h % 3 = 0, L, 0)) AS level, now() AS received "
           // The source column is renamed: an alias "number" above would
           // stand for numbers()' column of the same name everywhere.
           "FROM (SELECT intDiv(n, 50) AS i, n % 50 AS k, intDiv(k, 2) AS p, intDiv(p, 5) AS s, intDiv(p, 2) AS q, "
           "1 + intHash32(i) % 13 AS F, least(F, q + 1) AS L, intHash32(i * 25 + p) AS h, "
           "greatest(0, toInt64(i % 30) - toInt64(s) * toInt64(i % 7 + 1)) AS ago "
           "FROM (SELECT number AS n FROM system.numbers LIMIT " + std::to_string(events) + "))";
}

constexpr const char* kDashboardDatabase = "bench_dashboard";

struct DashboardData {
    std::unique_ptr<citybus::test::ClickHouseServer> server;
    std::unique_ptr<ClickHouseStore> store;
    std::string error;
    double loadSeconds = 0;  ///< 0 when the kept data was used
};

std::string Hash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a: the same in every run
    for (const unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// The kept folder of `events` events: "clickhouse-dashboard-N-HASH", HASH of
// the schema and the statement that made them.
std::string FolderName(std::int64_t events) {
    return "clickhouse-dashboard-" + std::to_string(events) + "-" +
           Hash(ClickHouseStore::TableSql(kDashboardDatabase) + GenerateSql(kDashboardDatabase, events));
}

DashboardData& Dashboard() {
    static DashboardData dashboard = [] {
        DashboardData d;
        const std::int64_t events = DashboardEvents();
        if (events == 0) {
            d.error = "CITYBUS_BENCH_DASHBOARD_EVENTS=0";
            return d;
        }
        const std::string generate = GenerateSql(kDashboardDatabase, events);
        const std::string name = FolderName(events);
        const std::filesystem::path root = std::filesystem::path(CITYBUS_BENCH_DATA_DIR);
        // Folders of another count stay for their runs; those made by an
        // older schema or statement go.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(root, ignored)) {
            const std::string other = entry.path().filename().string();
            std::int64_t count = -1;
            const char* digits = other.c_str() + std::strlen("clickhouse-dashboard-");
            if (other.starts_with("clickhouse-dashboard-")) std::from_chars(digits, other.c_str() + other.size(), count);
            if (count > 0 && other != FolderName(count)) std::filesystem::remove_all(entry.path(), ignored);
        }
        d.server = std::make_unique<citybus::test::ClickHouseServer>(root / name);
        if (!d.server->Start()) {
            d.error = "clickhouse-server did not start on " + (root / name).string() + ": " + d.server->Why().substr(0, 300);
            return d;
        }
        d.store = std::make_unique<ClickHouseStore>("127.0.0.1", d.server->HttpPort(), kDashboardDatabase);
        // Loaded whole, or loaded again: the mark is written last.
        const std::string mark = "SELECT count() FROM " + std::string(kDashboardDatabase) + ".loaded";
        if (d.server->Query(mark) != "1\n") {
            const auto start = std::chrono::steady_clock::now();
            d.server->Query(std::string("DROP DATABASE IF EXISTS ") + kDashboardDatabase);
            StoreResult r = d.store->EnsureSchema();
            if (r.ok()) r = d.store->Execute(generate, 1'800'000);
            if (r.ok()) r = d.store->Execute(std::string("OPTIMIZE TABLE ") + kDashboardDatabase + ".events FINAL", 1'800'000);
            if (r.ok()) r = d.store->Execute(std::string("CREATE TABLE ") + kDashboardDatabase + ".loaded (key String) ENGINE = TinyLog");
            if (r.ok()) r = d.store->Execute(std::string("INSERT INTO ") + kDashboardDatabase + ".loaded VALUES ('" + name + "')");
            if (!r.ok()) {
                d.error = r.error;
                d.store.reset();
                return d;
            }
            d.loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // Read once before either side is timed: the first to run would
        // otherwise pay for reading the files into memory.
        ComputeFigures(*d.store, std::nullopt, NowMs() / 86'400'000);
        return d;
    }();
    return dashboard;
}

void BM_DashboardQueriesViaCollector10M(benchmark::State& state) {
    DashboardData& d = Dashboard();
    if (!d.store) return state.SkipWithError(d.error.c_str());
    ClickHouseStore* store = d.store.get();
    CollectorOptions o;
    o.port = 0;
    o.rates.requestsPerSecond = 0;
    CollectorServer server(*store, o);
    std::string error;
    if (!server.Start(error)) return state.SkipWithError(error.c_str());
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(std::chrono::seconds(300));
    for (auto _ : state) {
        auto res = client.Get("/api/report");
        if (!res || res->status != 200) return state.SkipWithError("the report failed");
    }
    state.counters["events"] = static_cast<double>(DashboardEvents());
    state.counters["load_s"] = d.loadSeconds;
}

void BM_DashboardQueriesStraight10M(benchmark::State& state) {
    DashboardData& d = Dashboard();
    if (!d.store) return state.SkipWithError(d.error.c_str());
    httplib::Client client("127.0.0.1", d.server->HttpPort());
    client.set_read_timeout(std::chrono::seconds(300));
    const auto queries = FigureQueries(Dialect::ClickHouse, std::nullopt);
    for (auto _ : state) {
        for (const NamedQuery& q : queries) {
            auto res = client.Post("/?database=" + std::string(kDashboardDatabase), BindLiterals(q.sql, q.params) + " FORMAT JSONCompact",
                                   "text/plain");
            if (!res || res->status != 200) return state.SkipWithError("a query failed");
            benchmark::DoNotOptimize(res->body);
        }
    }
}

}  // namespace

// The quick run times fewer batches and one report a side.
const double kIngestSeconds = citybus::bench::FullOrQuick(2.0, 0.5);
const int kReports = citybus::bench::FullOrQuick(3, 1);
// Each ingest pair in alternating runs, the same time a side: both write to
// the disk, and a stretch of the machine's writing back falls on both.
constexpr int kIngestTurns = 4;
[[maybe_unused]] const int registeredIngest = [] {
    auto configure = [](benchmark::internal::Benchmark* b) { b->UseRealTime()->MinTime(kIngestSeconds / kIngestTurns); };
    citybus::bench::RegisterInTurns(kIngestTurns, {"BM_CollectorIngestSqlite", BM_CollectorIngestSqlite},
                                    {"BM_PlainInsertSqlite", BM_PlainInsertSqlite}, configure);
    citybus::bench::RegisterInTurns(kIngestTurns, {"BM_CollectorIngestClickHouse", BM_CollectorIngestClickHouse},
                                    {"BM_PlainInsertClickHouse", BM_PlainInsertClickHouse}, configure);
    return 0;
}();
BENCHMARK(BM_DashboardQueriesViaCollector10M)->UseRealTime()->Iterations(kReports);
BENCHMARK(BM_DashboardQueriesStraight10M)->UseRealTime()->Iterations(kReports);

CITYBUS_RATIO("collector_ingest_vs_plain_sqlite", "BM_CollectorIngestSqlite", "BM_PlainInsertSqlite", 1.5);
CITYBUS_RATIO("collector_ingest_vs_plain_clickhouse", "BM_CollectorIngestClickHouse", "BM_PlainInsertClickHouse", 1.5);
CITYBUS_RATIO("dashboard_queries_via_collector_vs_straight_10m", "BM_DashboardQueriesViaCollector10M",
              "BM_DashboardQueriesStraight10M", 1.2);
