// Exactly once under faults: twenty games upload through the game's own
// outbox and uploader while the collector is killed (-9) at random moments
// and, on ClickHouse, the database server is stopped and started again.
// Afterwards every event the games recorded is stored, once.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "app/collector/event_store.h"
#include "app/collector/figures.h"
#include "platform/analyticsclients/outbox.h"
#include "platform/analyticsclients/uploader.h"
#include "tests/support/http_server.h"
#include "tests/support/services.h"
#include "tests/support/temp_dir.h"

namespace {

using Key = std::tuple<std::string, std::string, std::string, std::int64_t>;  // install, service, session, seq

// Events carry their game's install once the outbox has the member; until
// then they are stored with none ("").
template <typename Event>
std::string SetInstall(Event& e, const std::string& install) {
    // The check depends on the template parameter, so the assignment is dropped at compile time if
    // the event type has no such member. The returned string is what the stored row will carry,
    // and goes into the key.
    if constexpr (requires { e.install = install; }) {
        e.install = install;
        return install;
    }
    return {};
}

// One simulated game with its own outbox directory. `recorded` is the truth the store is held
// against at the end. The uploader works on the outbox and is declared after it, so it is
// destroyed first.
struct Game {
    citybus::test::TempDir dir;
    std::unique_ptr<platform::AnalyticsOutbox> outbox;
    std::unique_ptr<platform::AnalyticsUploader> uploader;
    std::string install, session;
    std::int64_t seq = 0;
    std::set<Key> recorded;

    void Record(int events) {
        for (int i = 0; i < events; ++i) {
            platform::OutboxEvent e;
            // Both services draw on one running seq, so within a session no seq is used twice.
            e.service = i % 2 ? "flurry" : "platform";
            e.session = session;
            e.seq = ++seq;
            e.time = app::collector::FormatIsoUtc(app::collector::NowMs());
            // Stays within levels 1 to 20: seq 19 gives level 20, seq 20 gives level 1.
            e.event = "level-" + std::to_string(seq % 20 + 1) + "-play";
            e.number = seq % 20 + 1;
            const std::string sent = SetInstall(e, install);
            // A failure leaves this function before the insert below, so `recorded` holds just the
            // events the outbox took.
            ASSERT_TRUE(outbox->Append(e));
            recorded.insert({sent, e.service, e.session, e.seq});
        }
        // The first events are recorded before there is an uploader, which then starts with a
        // backlog.
        if (uploader) uploader->Notify();
    }
};

class ExactlyOnce : public ::testing::TestWithParam<std::string> {};

TEST_P(ExactlyOnce, EveryRecordedEventIsStoredOnceThoughTheCollectorIsKilledAndTheStoreGoesAway) {
    const bool clickhouse = GetParam() == "clickhouse";
    citybus::test::TempDir dir;
    // Seeded anew in each run, so the kills fall at other moments every time.
    std::mt19937 rng(std::random_device{}());
    std::string store = "sqlite:" + dir.File("events.sqlite3").string();
    citybus::test::ClickHouseServer* server = nullptr;
    if (clickhouse) {
        server = &citybus::test::ClickHouseServer::Shared();
        ASSERT_TRUE(server->Running()) << server->Why();
        // A random name keeps this run's events apart from others on the shared server.
        store = server->Store("faults_" + std::to_string(rng()));
    }
    // Chosen once and used for each collector started below, as the uploaders keep their address
    // through the restarts.
    const int port = citybus::test::ClosedPort();
    std::vector<std::unique_ptr<Game>> games;
    for (int g = 0; g < 20; ++g) {
        auto game = std::make_unique<Game>();
        game->outbox = platform::AnalyticsOutbox::Open(game->dir.Path());
        // 30 letters and two hex digits make the 32 the collector asks for. Game 17 ends in "b1",
        // so no two games share a session.
        game->session = std::string(30, 'a') + static_cast<char>('a' + g / 16) + "0123456789abcdef"[g % 16];
        game->install = std::string(30, 'b') + static_cast<char>('a' + g / 16) + "0123456789abcdef"[g % 16];
        game->Record(100);
        platform::UploaderOptions o;
        o.collectorUrl = "http://127.0.0.1:" + std::to_string(port) + "/collect";
        // The backlog of 100 makes four batches, so a kill can fall between or within them.
        o.batchSize = 25;
        // Short waits let the uploaders try several times in the few milliseconds a collector
        // lives.
        o.firstRetry = std::chrono::milliseconds(10);
        o.maxRetry = std::chrono::milliseconds(100);
        game->uploader = std::make_unique<platform::AnalyticsUploader>(*game->outbox, o);
        games.push_back(std::move(game));
    }
    // Twenty games upload from one address here; a limit per address would slow them down and blur
    // what is tested.
    const std::vector<std::string> args = {"--rate", "0"};
    for (int round = 0; round < 20; ++round) {
        // The database is away for rounds 8 to 11. The collector must still start and listen in
        // those rounds, as the port check below demands.
        if (clickhouse && round == 8) server->Stop();
        if (clickhouse && round == 12) {
            ASSERT_TRUE(server->Start()) << server->Why();
        }
        // Recorded while no collector runs. With the first 100 this makes 500 events a game and
        // 10,000 in all.
        for (auto& g : games) g->Record(20);
        citybus::test::CollectorProcess collector(store, port, args);
        ASSERT_EQ(collector.Port(), port) << collector.Output();
        // A random moment: mid-batch, mid-commit, between batches.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 150)(rng)));
        collector.Kill();
    }
    {
        citybus::test::CollectorProcess collector(store, port, args);
        ASSERT_EQ(collector.Port(), port) << collector.Output();
        // One deadline for all the games together, not one for each.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60 * CITYBUS_TEST_TIME_SCALE);
        for (auto& g : games) {
            while (g->outbox->Count() > 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // An empty outbox means the game holds its events delivered; whether they truly are is
            // checked against the store below.
            EXPECT_EQ(g->outbox->Count(), 0) << collector.Output();
            g->uploader->Stop();
        }
        EXPECT_EQ(collector.Terminate(), 0) << "SIGTERM stops it cleanly";
    }

    std::set<Key> recorded;
    for (auto& g : games) recorded.insert(g->recorded.begin(), g->recorded.end());
    std::string error;
    // Opened by the test itself after the last collector has ended, so it sees what was really
    // kept and not what a process had in memory.
    auto events = app::collector::OpenStore(store, error);
    ASSERT_TRUE(events) << error;
    // ClickHouse may hold a repeat until it merges; what is stored is the
    // set of distinct keys, and every figure counts those.
    const auto rows = events->Query(clickhouse ? "SELECT install, service, session, seq, count() FROM events FINAL "
                                                 "GROUP BY install, service, session, seq"
                                               : "SELECT install, service, session, seq, COUNT(*) FROM events "
                                                 "GROUP BY install, service, session, seq");
    ASSERT_TRUE(rows.status.ok()) << rows.status.error;
    std::set<Key> stored;
    for (const auto& row : rows.rows) {
        // Columns come back as text; seq is turned into a number to match Key.
        stored.insert({row[0], row[1], row[2], std::stoll(row[3])});
        EXPECT_EQ(row[4], "1") << row[2] << " " << row[3] << " stored twice";
    }
    // The sizes come first because they give a readable number when events are lost; the
    // comparison below also catches a wrong key in place of a right one.
    EXPECT_EQ(stored.size(), recorded.size());
    EXPECT_TRUE(stored == recorded);
    const auto figures = app::collector::ComputeFigures(*events, std::nullopt, app::collector::NowMs() / 86'400'000);
    // The dashboard's own count must agree with the raw rows.
    EXPECT_EQ(figures.events, static_cast<std::int64_t>(recorded.size()));
}

INSTANTIATE_TEST_SUITE_P(Stores, ExactlyOnce, ::testing::Values("sqlite", "clickhouse"));

}  // namespace
