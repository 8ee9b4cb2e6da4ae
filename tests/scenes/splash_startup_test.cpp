// The splash's start-up: both configuration downloads go out together, and
// their results are applied in a fixed order, analytics first (its
// configuration, then the launch event), then the mediation document and the
// ad networks, whichever answer comes first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdMediationServerController.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "platform/app/application.h"
#include "platform/net/web_request.h"
#include "platform/prefs/player_prefs.h"
#include "scenes/scenes.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

namespace citybus::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAnalyticsPath = "/QXAnalytics/com.citybus.game.json";
constexpr const char* kAdsPath = "/AdsMediation/com.citybus.game.json";

class SplashStartup : public EngineTest {
protected:
    SplashStartup() : saved_(platform::Application::settings()) {
        platform::PlayerPrefs::Open(dir.Path());
        platform::AnalyticsClientsOptions analytics;
        analytics.dataDir = dir.Path() / "data";
        platform::AnalyticsClients::Open(analytics);
        platform::Settings s;
        s.headless = true;
        s.packageId = "com.citybus.game";
        s.adsServer = s.analyticsServer = server.Address("");
        s.requestTimeoutMs = 5000;
        platform::Application::Configure(s);
        ads::AdMediationServerController::Instance()->baseURL = server.Address("/AdsMediation/");
        scenes::RegisterSplashScene(engine);
        engine.RegisterScene(scenes::kMainMenuScene, [](platform::Scene&) {});
    }
    ~SplashStartup() override {
        ads::AdMediationServerController::Instance()->baseURL.clear();
        platform::Application::Configure(saved_);
        platform::AnalyticsClients::Close();
        platform::PlayerPrefs::Close();
    }
    /// Where `text` first occurs among the log lines; -1 when it does not.
    long LineOf(const std::string& text) {
        const auto lines = log->Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].message.find(text) != std::string::npos) return static_cast<long>(i);
        return -1;
    }

    TempDir dir;
    LoopbackServer server;

private:
    platform::Settings saved_;
};

TEST_F(SplashStartup, BothDownloadsGoOutTogetherAndAnalyticsIsAppliedFirst) {
    // Each server answers once the other's request has come in (or after a
    // bound): sent one after the other, the first would wait for nothing.
    std::atomic<bool> adsAsked{false}, analyticsAsked{false};
    std::atomic<int> sawTheOther{0};
    auto answer = [&](std::atomic<bool>& mine, std::atomic<bool>& other, const char* body) {
        return [m = &mine, o = &other, seen = &sawTheOther, body](const httplib::Request&, httplib::Response& res) {
            *m = true;
            const auto until = Clock::now() + std::chrono::seconds(2);
            while (!*o && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (*o) ++*seen;
            res.set_content(body, "application/json");
        };
    };
    // The analytics answer comes last: applied first all the same.
    server.Get(kAdsPath, answer(adsAsked, analyticsAsked,
                                R"({"AllEnabled": true, "AdIDs": {"AdmobAppID": "app~1"}, "AdType": {}})"));
    server.Get(kAnalyticsPath, [inner = answer(analyticsAsked, adsAsked,
                                               R"({"AnalyticsEnabled": true, "DebugMode": true,
                                                   "AnalyticsIDs": {"FlurryID": "KEY1"}})")](
                                   const httplib::Request& req, httplib::Response& res) {
        inner(req, res);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });

    engine.LoadSceneImmediate(scenes::kSplashScene);
    Frames(1);
    EXPECT_EQ(sawTheOther, 2) << "both requests were open at once";
    EXPECT_EQ(server.Hits(kAdsPath), 1);
    EXPECT_EQ(server.Hits(kAnalyticsPath), 1);

    const long analyticsOn = LineOf("QXAnalyticsManager: Analytics are enabled From Server Side");
    const long adsRead = LineOf("QXLogsManager: GameObject: AllDataJson: ");
    const long adsOn = LineOf("QXAdsManager: Ads are enabled From Server Side");
    ASSERT_GE(analyticsOn, 0);
    ASSERT_GE(adsRead, 0);
    EXPECT_LT(analyticsOn, adsRead) << "analytics has its configuration before the mediation document is read";
    EXPECT_LT(adsRead, adsOn);
    // The launch event went to the started services before the document.
    const long launched = LineOf("QXAnalytics EVENT: GameLaunch-com.citybus.game");
    ASSERT_GE(launched, 0);
    EXPECT_LT(launched, adsRead);
    EXPECT_TRUE(platform::AnalyticsClients::Flurry().IsStarted());
}

}  // namespace
}  // namespace citybus::test
