// The dashboard's figures on both stores, from a small set of players whose
// every number is worked out by hand, stored twice over (a batch sent again
// adds nothing), with Flurry's copy of each event beside the platform
// service's (counted once).
#include <gtest/gtest.h>

#include <random>

#include "app/collector/clickhouse_store.h"
#include "app/collector/event_store.h"
#include "app/collector/figures.h"
#include "app/collector/ingestion.h"
#include "app/collector/simulate.h"
#include "tests/support/http_server.h"
#include "tests/support/services.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace app::collector;

// Days since 1970-01-01, the unit ComputeFigures takes. A fixed day keeps the hand-made figures
// the same whenever the test runs.
constexpr std::int64_t kToday = 20'560;  // 2026-04-17
const std::string kA(32, 'a'), kB(32, 'b'), kC(32, 'c');

// 31 letters and one digit make a valid id of 32 hex digits.
std::string Session(char c) { return std::string(31, 'e') + c; }

// Both services' copies of each named event of one session on `day`.
std::vector<CollectedEvent> Play(const std::string& install, char session, std::int64_t day,
                                 const std::vector<std::string>& names) {
    std::vector<CollectedEvent> out;
    // Starts again for each session. Both copies of an event share the seq and differ in service,
    // so the store keeps both, while the play figures must count them once.
    std::int64_t seq = 0;
    for (const std::string& name : names) {
        ++seq;
        for (const char* service : {"flurry", "platform"}) {
            CollectedEvent e;
            e.install = install;
            e.version = "0.1.0";
            e.service = service;
            e.session = Session(session);
            e.seq = seq;
            // 10:00 UTC on that day plus a second for each seq, so the order in time follows the
            // list and a short session stays within its day.
            e.timeMs = day * 86'400'000 + 36'000'000 + seq * 1000;
            e.event = name;
            // Left unset for names without a level, such as the video and rating events.
            if (e.Level()) e.number = e.Level();
            out.push_back(e);
        }
    }
    return out;
}

std::vector<CollectedEvent> Players() {
    // 23 names make 46 events with both copies. kA comes back one and seven days after its first
    // day, kB gets past level 1 by a video without completing it, and kC stops after level 1.
    // Session 6 has no install, so it can count as a session but not as a player.
    std::vector<std::vector<CollectedEvent>> sessions = {
        Play(kA, '1', kToday - 8, {"level-1-play", "level-1-complete", "level-2-play", "level-2-failed", "level-2-play",
                                    "level-2-complete", "level-3-play"}),
        Play(kA, '2', kToday - 7, {"watch-video-EarnCoins"}),
        Play(kA, '3', kToday - 1, {"level-3-play", "level-3-complete", "cp_icon_clk_com.maker.taxirush"}),
        Play(kB, '4', kToday - 8, {"level-1-play", "level-1-failed", "watch-video-UnlcokLVL", "level-2-play"}),
        Play(kC, '5', kToday - 1, {"level-1-play", "level-1-complete", "rateus-in-game", "rateus-yes",
                                    "cp_inter_clk_com.maker.taxirush", "watch_video_for_cash_bundle"}),
        // A game too old to send an install.
        Play("", '6', kToday - 1, {"GameLaunch-com.citybus.game", "level-1-play"}),
    };
    std::vector<CollectedEvent> all;
    for (auto& s : sessions) all.insert(all.end(), s.begin(), s.end());
    return all;
}

class FiguresTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string error;
        if (GetParam() == "sqlite") {
            store = OpenStore("sqlite:" + dir.File("events.sqlite3").string(), error);
        } else {
            auto& server = citybus::test::ClickHouseServer::Shared();
            ASSERT_TRUE(server.Running()) << server.Why();
            // Static, so it is seeded once and each test draws a further number: every test gets a
            // database name of its own on the shared server.
            static std::mt19937 rng(std::random_device{}());
            store = OpenStore(server.Store("figures_" + std::to_string(rng())), error);
        }
        ASSERT_TRUE(store) << error;
    }

    citybus::test::TempDir dir;
    std::unique_ptr<EventStore> store;
};

TEST_P(FiguresTest, EveryFigureCountsEachInstallAndEventOnceWhateverWasSentAgain) {
    const std::vector<CollectedEvent> all = Players();
    ASSERT_TRUE(store->Insert(all).ok());
    // The same events again: whole, and in pieces (a retry after a lost answer).
    ASSERT_TRUE(store->Insert(all).ok());
    // Five events end in the middle of a pair: two names with both copies and a third with one.
    ASSERT_TRUE(store->Insert({all.begin(), all.begin() + 5}).ok());

    const Figures f = ComputeFigures(*store, std::nullopt, kToday);
    ASSERT_TRUE(f.status.ok()) << f.status.error;
    // 46 events, though 97 were sent in.
    EXPECT_EQ(f.events, static_cast<std::int64_t>(all.size()));
    EXPECT_EQ(f.installs, 3);
    EXPECT_EQ(f.sessions, 6);
    // Two names in session 6, each with both copies.
    EXPECT_EQ(f.eventsWithoutInstall, 4);

    struct Step {
        int level;
        std::int64_t started, completed, failed, stopped;
    };
    // Counted by install. Level 1 is started by kA, kB and kC, completed by kA and kC and failed
    // by kB. An install stops at the furthest level it started: kC at 1, kB at 2, kA at 3. kA both
    // fails and completes level 2 and is counted in each column, and its two starts there count
    // once.
    const std::vector<Step> funnel = {{1, 3, 2, 1, 1}, {2, 2, 1, 1, 1}, {3, 1, 1, 0, 1}, {4, 0, 0, 0, 0}};
    ASSERT_EQ(f.funnel.size(), 20u);
    for (const Step& s : funnel) {
        SCOPED_TRACE("level " + std::to_string(s.level));
        const FunnelStep& got = f.funnel[static_cast<std::size_t>(s.level - 1)];
        EXPECT_EQ(got.level, s.level);
        EXPECT_EQ(got.started, s.started);
        EXPECT_EQ(got.completed, s.completed);
        EXPECT_EQ(got.failed, s.failed);
        EXPECT_EQ(got.stopped, s.stopped);
    }
    EXPECT_EQ(f.funnel[19].started, 0);
    EXPECT_EQ(f.worstDropLevel, 1);  // one install lost after level 1 and after 2: the first counts
    EXPECT_EQ(f.worstDropLost, 1);

    ASSERT_EQ(f.cohorts.size(), 2u);
    EXPECT_EQ(f.cohorts[0].day, FormatDate(kToday - 8));
    // kA and kB. Only kA returns, on the day after (session 2) and on the seventh day after
    // (session 3).
    EXPECT_EQ(f.cohorts[0].installs, 2);
    EXPECT_EQ(f.cohorts[0].day1, 1);
    EXPECT_EQ(f.cohorts[0].day7, 1);
    EXPECT_EQ(f.cohorts[1].day, FormatDate(kToday - 1));
    EXPECT_EQ(f.cohorts[1].installs, 1);
    // Zero and not unset: the day after is today, and nobody has played yet.
    EXPECT_EQ(f.cohorts[1].day1, 0);
    EXPECT_FALSE(f.cohorts[1].day7.has_value()) << "a week after yesterday is yet to come";

    ASSERT_EQ(f.days.size(), 3u);
    EXPECT_EQ(f.days[0].day, FormatDate(kToday - 8));
    EXPECT_EQ(f.days[0].players, 2);
    EXPECT_EQ(f.days[0].sessions, 2);
    EXPECT_EQ(f.days[0].newInstalls, 2);
    EXPECT_EQ(f.days[1].players, 1);
    EXPECT_EQ(f.days[1].newInstalls, 0);
    EXPECT_EQ(f.days[2].players, 2);
    // Sessions 3, 5 and 6. The last has no install, so it adds a session while the players stay at
    // kA and kC.
    EXPECT_EQ(f.days[2].sessions, 3);
    EXPECT_EQ(f.days[2].newInstalls, 1);

    // One entry for each day with events, each with one kind of video: kB's unlock, kA's coins and
    // kC's cash bundle. The names are matched as the game spells them, "UnlcokLVL" included.
    ASSERT_EQ(f.videos.size(), 3u);
    EXPECT_EQ(f.videos[0].unlockLevel, 1);
    EXPECT_EQ(f.videos[1].earnCash, 1);
    EXPECT_EQ(f.videos[2].cashOffers, 1);
    ASSERT_EQ(f.crossPromotion.size(), 1u);
    EXPECT_EQ(f.crossPromotion[0].game, "com.maker.taxirush");
    // The icon click is kA's and the full-screen click kC's; both land in one row because the
    // game's id after the prefix is the same.
    EXPECT_EQ(f.crossPromotion[0].icon, 1);
    EXPECT_EQ(f.crossPromotion[0].fullScreen, 1);
    EXPECT_EQ(f.rateUsAsked, 1);
    EXPECT_EQ(f.rateUsYes, 1);
    EXPECT_EQ(f.rateUsNo, 0);

    // From a day on: yesterday's players only, the older cohort gone.
    const Figures recent = ComputeFigures(*store, kToday - 1, kToday);
    ASSERT_TRUE(recent.status.ok()) << recent.status.error;
    // kA and kC played. kA counts as a player but makes no cohort, as its first day lies before
    // the cut.
    EXPECT_EQ(recent.installs, 2);
    EXPECT_EQ(recent.funnel[0].started, 1);
    EXPECT_EQ(recent.funnel[2].started, 1);
    ASSERT_EQ(recent.cohorts.size(), 1u);

    // The live view: newest first, one install's or one session's.
    StoreResult status;
    // The filter is install, session and number of events. kC's last event must be among the
    // newest three, which fails if the oldest are given instead.
    const std::string live = LiveEventsJson(*store, {kC, "", 3}, status);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_EQ(live.find(kA), std::string::npos);
    EXPECT_NE(live.find("watch_video_for_cash_bundle"), std::string::npos) << live;
    // Session 2 holds nothing but a video event, so any level name would come from another
    // session.
    EXPECT_EQ(LiveEventsJson(*store, {"", Session('2'), 10}, status).find("level-"), std::string::npos);
}

TEST_P(FiguresTest, SimulatedPlayersGiveTheSameFiguresOnBothStores) {
    // The other store as the reference: the same events, the same figures.
    citybus::test::TempDir other;
    std::string error;
    auto reference = OpenStore("sqlite:" + other.File("reference.sqlite3").string(), error);
    ASSERT_TRUE(reference) << error;
    SimulateOptions sim;
    sim.days = 10;
    // Taken once, so that both stores get identical events and both figures are worked out for the
    // same today, even if midnight passes meanwhile.
    const std::int64_t now = NowMs();
    for (int i = 0; i < 60; ++i) {
        const auto events = SyntheticInstall(sim, i, now);
        ASSERT_TRUE(store->Insert(events).ok());
        ASSERT_TRUE(reference->Insert(events).ok());
    }
    const std::int64_t today = now / 86'400'000;
    Figures a = ComputeFigures(*store, std::nullopt, today), b = ComputeFigures(*reference, std::nullopt, today);
    ASSERT_TRUE(a.status.ok()) << a.status.error;
    // This member tells which store the figures came from and would differ by design; blanking it
    // lets the whole JSON be compared.
    a.store = b.store = "";
    EXPECT_EQ(a.ToJson(), b.ToJson());
    // Two equal but empty results would pass the comparison above; this shows that there are
    // players and that they drop off.
    EXPECT_GT(a.funnel[0].started, a.funnel[8].started) << "players stop along the way";
}

INSTANTIATE_TEST_SUITE_P(Stores, FiguresTest, ::testing::Values("sqlite", "clickhouse"));

TEST(Ingestion, AStoreThatCannotBeReachedAnswers503AndAMalformedBatch400WithNothingStored) {
    // Nothing listens on this port, so the insert fails on connecting.
    ClickHouseStore down("127.0.0.1", citybus::test::ClosedPort(), "citybus");
    // Ingest is given no time here, so the events are dated by the real clock and not by kToday.
    // One name makes two events, the flurry and the platform copy.
    const std::string batch = BatchJson(Play(kA, '1', NowMs() / 86'400'000, {"level-1-play"}), 0, 2);
    const IngestAnswer unavailable = Ingest(down, batch);
    EXPECT_EQ(unavailable.status, 503);
    EXPECT_NE(unavailable.note.find("not stored"), std::string::npos) << unavailable.note;

    citybus::test::TempDir dir;
    std::string error;
    auto store = OpenStore("sqlite:" + dir.File("e.sqlite3").string(), error);
    ASSERT_TRUE(store);
    // Cuts the closing "}]" and adds a second seq of -1 to the last event. The error must name
    // event 1, counted from 0.
    const IngestAnswer refused = Ingest(*store, batch.substr(0, batch.size() - 2) + ",\"seq\":-1}]");
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("\"error\":\"event 1:"), std::string::npos) << refused.body;
    // Event 0 was good, yet nothing of the batch is kept.
    EXPECT_EQ(ComputeFigures(*store, std::nullopt, kToday).events, 0);
    // The same batch unspoilt is taken, so the refusal left the store usable and was due to the
    // added member.
    EXPECT_EQ(Ingest(*store, batch).body, "{\"accepted\":2}\n");
}

}  // namespace
