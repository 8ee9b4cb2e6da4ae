#pragma once
// A headless engine with the log captured, the maker's configuration server
// faked on loopback, and the ads manager started through its real download:
// serve a document, start the manager, run frames. The ad sandbox starts at
// its default (every load fills after 0.5 s, every show completes after 2 s)
// and each test may set its own rules.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ads/AdMediationServerController.h"
#include "ads/CrossPromoInterstitial.h"
#include "ads/CrossPromotionServerController.h"
#include "ads/QXAdsManager.h"
#include "platform/adclients/ad_sandbox.h"
#include "platform/app/application.h"
#include "platform/audio/audio.h"
#include "platform/net/web_request.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/http_server.h"

namespace citybus::test {

inline constexpr const char* kAdsPackage = "com.citybus.game";
inline constexpr const char* kDocumentPath = "/AdsMediation/com.citybus.game.json";
inline constexpr const char* kManagerPrefix = "QXLogsManager: QXAdsManager: ";

class AdsTest : public EngineTest {
protected:
    void SetUp() override {
        savedSettings_ = platform::Application::settings();
        savedNet_ = platform::WebRequest::Defaults();
        platform::Settings s;
        s.packageId = kAdsPackage;
        s.adsServer = server.Address("");
        s.headless = true;
        s.requestTimeoutMs = 1500;
        platform::Application::Configure(s);
        platform::WebRequestOptions net = savedNet_;
        net.connectTimeoutMs = 1000;
        net.totalTimeoutMs = 1500;
        platform::WebRequest::SetDefaults(net);
        controller()->baseURL = server.Address("/AdsMediation/");
        platform::adclients::AdSandbox::Configure(platform::adclients::SandboxConfig::Default());
    }
    void TearDown() override {
        controller()->baseURL.clear();
        platform::Application::Configure(savedSettings_);
        platform::WebRequest::SetDefaults(savedNet_);
        platform::adclients::AdSandbox::Configure(platform::adclients::SandboxConfig::Default());
        platform::AudioListener::SetPause(false);
    }

    static ads::AdMediationServerController* controller() { return ads::AdMediationServerController::Instance(); }

    /// Serves `body` as this application's mediation document.
    void Serve(const std::string& body, int status = 200) {
        server.Text(kDocumentPath, body, status, "application/json");
    }

    /// The manager on the maker's persistent root; it downloads in its
    /// first frame, which this runs.
    ads::QXAdsManager* StartManager() {
        MakeManager();
        Frames(1);
        return manager;
    }
    /// The manager woken but not started: its request is sent, not read.
    ads::QXAdsManager* MakeManager() {
        engine.BuildScene("Boot", [&](platform::Scene&) {
            manager = platform::GameObject::Create("QXAllPlugins")->AddComponent<ads::QXAdsManager>();
        });
        return manager;
    }
    /// Takes the manager and the ad sandbox away (every client's state goes
    /// with the sandbox), for a case that starts afresh.
    void ResetAds() {
        if (manager) platform::Object::Destroy(manager->gameObject());
        if (auto* sandbox = platform::adclients::AdSandbox::Find()) platform::Object::Destroy(sandbox->gameObject());
        Frames(1);
        manager = nullptr;
        log->Clear();
    }
    /// Serves `document`, starts the manager and lets the first loads come in.
    ads::QXAdsManager* StartWith(const std::string& document, double seconds = 1) {
        Serve(document);
        StartManager();
        RunSeconds(seconds);
        return manager;
    }

    /// The manager's own lines, without their prefix, oldest first.
    std::vector<std::string> ManagerLines() {
        std::vector<std::string> out;
        for (const auto& l : log->Lines())
            if (l.message.rfind(kManagerPrefix, 0) == 0) out.push_back(l.message.substr(std::string(kManagerPrefix).size()));
        return out;
    }
    /// The manager's lines from the `from`-th on (see Mark).
    std::vector<std::string> ManagerLinesSince(size_t from) {
        std::vector<std::string> all = ManagerLines();
        return from < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(from), all.end())
                                 : std::vector<std::string>{};
    }
    size_t Mark() { return ManagerLines().size(); }
    int ErrorLines() { return log->CountLevel(platform::LogLevel::Error); }

    /// The cross-promotion interstitial with its panel, loaded with one
    /// promoted application (it then counts as network QXADS's ad).
    ads::CrossPromoInterstitial* AddLoadedCrossPromo() {
        engine.BuildScene("CrossPromo", [&](platform::Scene&) {
            auto* root = platform::GameObject::Create("CrossPromoRoot");
            crossPromo = root->AddComponent<ads::CrossPromoInterstitial>();
            auto* canvas = platform::GameObject::Create("Canvas", root->transform());
            canvas->AddComponent<platform::Canvas>();
            auto* panel = platform::GameObject::CreateInactive("Panel", canvas->transform());
            panel->AddComponent<platform::RectTransform>();
            crossPromo->_adImage = panel->AddComponent<platform::Image>();
            crossPromo->_installButton = platform::GameObject::Create("Install", panel->transform())->AddComponent<platform::Button>();
            crossPromo->_interstitialPanel = panel;
        });
        Frames(1);
        auto picture = platform::Sprite::Create(std::make_shared<platform::Texture2D>(1, 1));
        ads::CrossPromotionServerController::_onInterstitialLoaded.Raise(
            {ads::AppDetails("https://play.google.com/store/apps/details?id=com.other.game", picture)});
        return crossPromo;
    }

    /// Runs frames until `done` holds or `seconds` of game frames pass.
    template <class Pred>
    bool RunUntil(Pred done, double seconds = 10) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame) && !done(); ++i) Frames(1);
        return done();
    }

    LoopbackServer server;
    ads::QXAdsManager* manager = nullptr;
    ads::CrossPromoInterstitial* crossPromo = nullptr;

private:
    platform::Settings savedSettings_;
    platform::WebRequestOptions savedNet_;
};

/// A complete document: every network with identifiers, test mode off, the
/// banner on AdMob, and the tables given as JSON objects ("placeholder"
/// members), e.g. R"({"MainMenuPlay": {"Network": ["Admob"]}})".
inline std::string Document(const std::string& interstitials, const std::string& rewarded,
                            const std::string& banner = R"({"Enabled": "true", "Position": "TopCentre", "Size": "Banner", "Network": ["Admob"]})",
                            const std::string& testMode = "false") {
    return R"({"AllEnabled": "true", "TestMode": ")" + testMode + R"(",
  "AdIDs": {"AdmobAppID": "app~1", "AdmobBannerID": "unit/banner", "AdmobInterstitialID": "unit/inter",
            "AdmobRewardedID": "unit/rewarded", "UnityAppID": "1234567", "FBBannerID": "fb_banner",
            "FBInterID": "fb_inter", "FBRewardedID": "fb_rewarded", "ISAPPID": "iskey"},
  "AdType": {"BanerAd": )" + banner + R"(,
             "Interstitial": {"placeholder": )" + interstitials + R"(},
             "Rewarded": {"placeholder": )" + rewarded + R"(}}})";
}

}  // namespace citybus::test
