// The front end's analytics events as they reach the services: Play, help,
// a picked level (1-based), the rewarded unlock and the garage's video offer.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/QXAnalyticsManager.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "tests/frontend/menu_fixture.h"

namespace {

using platform::AnalyticsClients;
using Event = std::pair<std::string, std::optional<std::int64_t>>;

// Opens the menu with analytics running and lets a test read the outbox step by step: act on a
// control, then call New() for what that act alone sent.
class MenuAnalytics : public citybus::test::MenuTest {
protected:
    MenuAnalytics() {
        // The clients must be open before the manager's first frame uses them.
        AnalyticsClients::Open({dir.Path() / "analytics", {}, {}});
        AddAdsManager();
        engine.BuildScene("Boot", [](platform::Scene&) {
            platform::GameObject::Create("QXAllPlugins")->AddComponent<analytics::QXAnalyticsManager>();
        });
        OpenMenu();  // the manager's first frame starts both services
    }
    // The clients are reached through static calls and would outlive the fixture. This body runs
    // before the base class is destroyed, so the inherited folder still exists while they close.
    ~MenuAnalytics() override { AnalyticsClients::Close(); }

    /// Flurry's events since the last call.
    std::vector<Event> New() {
        std::vector<Event> out;
        // The whole outbox comes back each time and `seen` marks where the last call stopped: with
        // seen at 3 and five entries, only entries 3 and 4 are looked at. Entries of other
        // services are skipped but still counted as seen.
        const auto all = AnalyticsClients::Outbox().All();
        for (size_t i = seen; i < all.size(); ++i)
            if (all[i].service == "flurry") out.emplace_back(all[i].event, all[i].number);
        seen = all.size();
        return out;
    }
    size_t seen = 0;
};

TEST_F(MenuAnalytics, EachControlSendsItsEvent) {
    ASSERT_TRUE(AnalyticsClients::Flurry().IsStarted());
    // Throws away what start-up sent, so the first case sees only its own events.
    New();
    struct Case {
        const char* control;
        std::function<void()> act;
        std::vector<Event> expected;
    };
    // The cases run in order on one open menu, so each starts from the state the previous one
    // left. LevelClicked counts from 0, hence 2 for "level-3-play".
    const Case cases[] = {
        {"Play", [&] { mainMenu->openVehicalSelection(); }, {{"play-btn-click", std::nullopt}}},
        {"Play after the next-level button",
         [&] {
             // The flag is static, so it is set back to 0 at once; left at 1 it would carry over
             // into later cases and tests.
             gameplay::UIManager::nextbtn = 1;
             mainMenu->openVehicalSelection();
             gameplay::UIManager::nextbtn = 0;
         },
         {}},
        {"help", [&] { mainMenu->openTuttorialPanel(); }, {{"help-ban-click", std::nullopt}}},
        {"level 3", [&] { levels->LevelClicked(2); }, {{"level-3-play", 3}}},
        {"rewarded unlock, skipped", [&] {
             // The unlock only asks for the video; the result passed to Reward decides whether an
             // event follows.
             levels->UnlockLevel();
             Reward("incentivized_result_skipped");
         }, {}},
        {"rewarded unlock, completed", [&] {
             levels->UnlockLevel();
             Reward(kComplete);
         }, {{"watch-video-UnlcokLVL", 1}}},
        {"garage video offer", [&] { garage->wathcVideo(); }, {{"watch-video-EarnCoins", std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        c.act();
        // The lists must match in full, so an extra or repeated event fails as well as a missing
        // one.
        EXPECT_EQ(New(), c.expected);
    }
}

}  // namespace
