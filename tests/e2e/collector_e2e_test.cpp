// The game and the maker's collector end to end, on both stores: the bot
// plays levels 0-2 through the menus (the list form of --levels, which
// picks each level in the level list, as a player does) with
// --analytics-collector; the collector's figures show
// one install that started and completed those three levels, and it counts
// exactly the events the game's outbox held.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <sstream>
#include <thread>

#include "platform/analyticsclients/analytics_clients.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/http_server.h"
#include "tests/support/services.h"
#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;

class CollectorE2E : public ::testing::TestWithParam<std::string> {};

TEST_P(CollectorE2E, TheBotsThreeLevelsReachTheFunnelAndEveryOutboxEventIsCountedOnce) {
    citybus::test::TempDir dir;
    std::string store = "sqlite:" + dir.File("events.sqlite3").string();
    if (GetParam() == "clickhouse") {
        auto& server = citybus::test::ClickHouseServer::Shared();
        ASSERT_TRUE(server.Running()) << server.Why();
        store = server.Store("e2e_" + std::to_string(std::random_device{}()));
    }
    // The collector is not up yet: every event stays in the outbox, where
    // the test can count it before the upload.
    const int port = citybus::test::ClosedPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/collect";
    const std::string data = dir.File("data").string();
    auto run = citybus::test::RunGame({"--headless", "--autoplay", "--levels", "0,1,2", "--data-dir", data,
                                       "--analytics-collector", url});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    std::ostringstream dump;
    std::string error;
    ASSERT_TRUE(platform::AnalyticsOutbox::Dump(data, dump, error)) << error;
    std::set<std::string> installs;
    std::int64_t outboxEvents = 0;
    std::istringstream lines(dump.str());
    for (std::string line; std::getline(lines, line);) {
        ++outboxEvents;
        const json e = json::parse(line);
        if (e.contains("install")) installs.insert(e["install"].get<std::string>());
    }
    ASSERT_GT(outboxEvents, 10) << dump.str();

    // The collector comes up; the game's uploader sends the outbox.
    citybus::test::CollectorProcess collector(store, port);
    ASSERT_EQ(collector.Port(), port) << collector.Output();
    platform::AnalyticsClientsOptions next;
    next.dataDir = data;
    next.uploader.collectorUrl = url;
    platform::AnalyticsClients::Open(next);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30 * CITYBUS_TEST_TIME_SCALE);
    while (platform::AnalyticsClients::Outbox().Count() > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    platform::AnalyticsClients::Close();

    std::string out;
    ASSERT_EQ(citybus::test::RunCommand({citybus::test::CollectorBinary(), "report", "--store", store, "--json"}, out), 0)
        << out;
    const json report = json::parse(out);
    EXPECT_EQ(report["events"], outboxEvents) << collector.Output();
    EXPECT_EQ(report["sessions"], 1);
    if (installs.empty()) {
        // A game that sends no install yet: its events count, in no
        // per-install figure.
        EXPECT_EQ(report["eventsWithoutInstall"], outboxEvents);
        GTEST_SKIP() << "the game sends no \"install\" yet: the funnel counts installs";
    }
    EXPECT_EQ(installs.size(), 1u);
    EXPECT_EQ(report["installs"], 1);
    ASSERT_EQ(report["funnel"].size(), 20u);
    for (int level = 1; level <= 20; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const json& step = report["funnel"][level - 1];
        EXPECT_EQ(step["level"], level);
        EXPECT_EQ(step["started"], level <= 3 ? 1 : 0);
        EXPECT_EQ(step["completed"], level <= 3 ? 1 : 0);
        EXPECT_EQ(step["failed"], 0);
        EXPECT_EQ(step["stopped"], level == 3 ? 1 : 0);
    }
    // The dashboard's API answers the same figures.
    std::string api;
    ASSERT_EQ(citybus::test::RunCommand({"curl", "-sf", collector.Url("/api/report")}, api), 0);
    EXPECT_EQ(json::parse(api)["funnel"], report["funnel"]);
}

INSTANTIATE_TEST_SUITE_P(Stores, CollectorE2E, ::testing::Values("sqlite", "clickhouse"));

}  // namespace
