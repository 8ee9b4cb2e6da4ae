// citybus-collector's costs, each beside the plain thing it wraps:
// - ingest: one iteration is one batch of 100 simulated events POSTed to an
//   in-process collector (HTTP, the check of every event, the store's
//   commit), against the same rows written straight into the same store
//   (SQLite: the same schema, pragmas and statement in one transaction;
//   ClickHouse: the same JSONEachRow insert over its HTTP interface).
//   items_per_second is one collector's events per second into the store.
// - the dashboard's queries on 10 million simulated events in ClickHouse:
//   GET /api/report against the same statements sent straight to ClickHouse.
//   The rows are made inside ClickHouse (INSERT ... SELECT FROM numbers), in
//   a server of the benchmark's own, once per run.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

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
    db.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    db.Exec(SqliteStore::Schema());
    platform::sqlite::Statement insert;
    insert.Prepare(db, SqliteStore::InsertSql());
    const Batches& b = TheBatches();
    std::size_t i = 0;
    for (auto _ : state) {
        platform::sqlite::Transaction tx(db);
        for (const CollectedEvent& e : b.events[i++ % b.events.size()]) {
            insert.Bind(1, e.install);
            insert.Bind(2, e.service);
            insert.Bind(3, e.session);
            insert.Bind(4, e.seq);
            insert.Bind(5, e.timeMs);
            insert.Bind(6, e.Day());
            insert.Bind(7, e.event);
            insert.Bind(8, e.number);
            insert.Bind(9, e.version);
            insert.Bind(10, static_cast<std::int64_t>(e.Level()));
            insert.Bind(11, e.timeMs);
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
    auto store = OpenStore(ClickHouse().Store(FreshDatabase("bench_ingest_")), error);
    PostAll(state, *store);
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
}

// Ten million events of 200,000 installs over 30 days, made inside ClickHouse.
ClickHouseStore* TenMillion() {
    static std::unique_ptr<ClickHouseStore> store;
    if (store || !ClickHouse().Running()) return store.get();
    store = std::make_unique<ClickHouseStore>("127.0.0.1", ClickHouse().HttpPort(), "bench_ten_million");
    store->EnsureSchema();
    const char* kNames = "['level-1-play','level-1-complete','level-2-play','level-2-failed','level-2-complete',"
                         "'level-3-play','level-7-failed','watch-video-EarnCoins','watch-video-UnlcokLVL',"
                         "'watch_video_for_cash_bundle','cp_icon_clk_com.maker.taxirush','rateus-yes','OnApplicationQuit']";
    const std::string sql =
        "INSERT INTO bench_ten_million.events SELECT lower(hex(MD5(toString(number % 200000)))) AS install, "
        "if(number % 2 = 0, 'platform', 'flurry') AS service, lower(hex(MD5(toString(intDiv(number, 40))))) AS session, "
        "number % 40 + 1 AS seq, toInt64(toUInt64(now()) - 86400 * (number % 30)) * 1000 AS time, "
        "toDate(toDateTime(toUInt64(now()) - 86400 * (number % 30))) AS day, " +
        std::string(kNames) + "[number % 13 + 1] AS event, NULL AS number, '0.1.0' AS version, "
        "toUInt8(if(number % 13 < 7, [1,1,2,2,2,3,7][number % 13 + 1], 0)) AS level, now() AS received "
        "FROM numbers(10000000)";
    if (!store->Execute(sql, 600'000).ok()) store.reset();
    return store.get();
}

void BM_DashboardQueriesViaCollector10M(benchmark::State& state) {
    ClickHouseStore* store = TenMillion();
    if (!store) return state.SkipWithError("no clickhouse-server with the ten million events");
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
}

void BM_DashboardQueriesStraight10M(benchmark::State& state) {
    ClickHouseStore* store = TenMillion();
    if (!store) return state.SkipWithError("no clickhouse-server with the ten million events");
    httplib::Client client("127.0.0.1", ClickHouse().HttpPort());
    client.set_read_timeout(std::chrono::seconds(300));
    const auto queries = FigureQueries(Dialect::ClickHouse, std::nullopt);
    for (auto _ : state) {
        for (const NamedQuery& q : queries) {
            auto res = client.Post("/?database=bench_ten_million", BindLiterals(q.sql, q.params) + " FORMAT JSONCompact",
                                   "text/plain");
            if (!res || res->status != 200) return state.SkipWithError("a query failed");
            benchmark::DoNotOptimize(res->body);
        }
    }
}

}  // namespace

BENCHMARK(BM_CollectorIngestSqlite)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainInsertSqlite)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CollectorIngestClickHouse)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainInsertClickHouse)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DashboardQueriesViaCollector10M)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DashboardQueriesStraight10M)->UseRealTime()->Iterations(5);

CITYBUS_RATIO("collector_ingest_vs_plain_sqlite", "BM_CollectorIngestSqlite", "BM_PlainInsertSqlite", 1.5);
CITYBUS_RATIO("collector_ingest_vs_plain_clickhouse", "BM_CollectorIngestClickHouse", "BM_PlainInsertClickHouse", 1.5);
CITYBUS_RATIO("dashboard_queries_via_collector_vs_straight_10m", "BM_DashboardQueriesViaCollector10M",
              "BM_DashboardQueriesStraight10M", 1.2);
