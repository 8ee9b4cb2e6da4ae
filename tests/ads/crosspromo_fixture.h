#pragma once
// A headless engine, the log captured, and the maker's cross-promotion
// server faked on loopback: the group and switch answers, "MoreApps.json"
// and the pictures, each settable per test. The package identifier is
// "com.citybus.game"; requests have short time limits.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ads/AppDetails.h"
#include "ads/CrossPromotionServerController.h"
#include "platform/app/application.h"
#include "platform/core/component.h"
#include "platform/net/web_request.h"
#include "tests/ads/promo_screen_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/promo_art.h"

namespace citybus::test {

inline constexpr const char* kOwnPackage = "com.citybus.game";

/// Records the lists the server controller delivers.
class ListsSeen : public platform::Behaviour {
public:
    std::vector<std::vector<ads::AppDetails>> icons, pictures;

    void OnEnable() override {
        ads::CrossPromotionServerController::_onCrossPromoIconLoaded.Subscribe<&ListsSeen::Icons>(this);
        ads::CrossPromotionServerController::_onInterstitialLoaded.Subscribe<&ListsSeen::Pictures>(this);
    }
    void OnDisable() override {
        ads::CrossPromotionServerController::_onCrossPromoIconLoaded.Unsubscribe<&ListsSeen::Icons>(this);
        ads::CrossPromotionServerController::_onInterstitialLoaded.Unsubscribe<&ListsSeen::Pictures>(this);
    }
    void Icons(const std::vector<ads::AppDetails>& list) { icons.push_back(list); }
    void Pictures(const std::vector<ads::AppDetails>& list) { pictures.push_back(list); }
};

inline std::vector<std::string> UrlsOf(const std::vector<ads::AppDetails>& list) {
    std::vector<std::string> urls;
    for (const auto& a : list) urls.push_back(a.url);
    return urls;
}

class CrossPromoTest : public EngineTest {
protected:
    void SetUp() override {
        savedSettings_ = platform::Application::settings();
        savedNet_ = platform::WebRequest::Defaults();
        platform::Settings s;
        s.packageId = kOwnPackage;
        s.crossPromoServer = server.Address("");
        s.headless = true;
        platform::Application::Configure(s);
        platform::WebRequestOptions net = savedNet_;
        net.connectTimeoutMs = 1000;
        net.totalTimeoutMs = 1500;
        platform::WebRequest::SetDefaults(net);
    }
    void TearDown() override {
        platform::Application::Configure(savedSettings_);
        platform::WebRequest::SetDefaults(savedNet_);
    }

    /// The group answer, the switch answer and the promotion list.
    void ServeMaker(const std::string& group, const std::string& enabled, const std::string& moreApps) {
        server.Text("/CrossPromotion/GroupsController.php", group);
        server.Text("/CrossPromotion/EnableController.php", enabled);
        server.Text("/CrossPromotion/MoreApps.json", moreApps, 200, "application/json");
    }
    /// A working icon and full-screen picture for `id`, in the colours of `variant`.
    void ServeApp(const std::string& id, int variant) {
        server.Text(IconPath(id), PromoIconPng(64, variant), 200, "image/png");
        server.Text(PicturePath(id), PromoPictureJpeg(320, 180, variant), 200, "image/jpeg");
    }
    static std::string IconPath(const std::string& id) { return "/CrossPromotion/Icons/" + id + ".png"; }
    static std::string PicturePath(const std::string& id) { return "/CrossPromotion/Interstitials/" + id + ".jpg"; }

    /// The controller (and a recorder of its lists) on one object, woken now:
    /// its work starts at once.
    void StartController() {
        engine.BuildScene("CrossPromo", [&](platform::Scene&) {
            auto* go = platform::GameObject::Create("QXAllPlugins");
            seen = go->AddComponent<ListsSeen>();
            controller = go->AddComponent<ads::CrossPromotionServerController>();
        });
    }

    /// Frames until `done` holds or `seconds` of wall time pass; false then.
    template <class Pred>
    bool RunUntil(Pred done, double seconds = 8) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    /// Frames until every routine of the controller has ended.
    bool RunUntilIdle(double seconds = 8) {
        return RunUntil([&] { return engine.liveRoutineCount() == 0; }, seconds);
    }

    LoopbackServer server;
    ListsSeen* seen = nullptr;
    ads::CrossPromotionServerController* controller = nullptr;

private:
    platform::Settings savedSettings_;
    platform::WebRequestOptions savedNet_;
};

}  // namespace citybus::test
