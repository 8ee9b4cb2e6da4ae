#pragma once
// A cross-promotion screen (the icon, the interstitial) in a headless engine:
// built under the plug-ins' root next to the analytics manager, which echoes
// each event it sends to the captured log.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ads/AppDetails.h"
#include "analytics/QXAnalyticsManager.h"
#include "platform/app/application.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/image/texture.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

namespace citybus::test {

inline constexpr const char* kStore = "https://play.google.com/store/apps/details?id=";

/// A promoted app with a 1 x 1 picture named after its package.
inline ads::AppDetails PromotedApp(const std::string& id) {
    auto sprite = platform::Sprite::Create(std::make_shared<platform::Texture2D>(1, 1));
    sprite->name = id;
    return ads::AppDetails(kStore + id, sprite);
}

class PromoScreenTest : public EngineTest {
protected:
    /// Adds the screen under test below the plug-ins' root.
    virtual void BuildScreen(platform::GameObject* root) = 0;

    void SetUp() override {
        saved_ = platform::Application::settings();
        platform::Settings s;
        s.headless = true;
        platform::Application::Configure(s);
        engine.BuildScene("Boot", [&](platform::Scene&) {
            platform::GameObject* root = platform::GameObject::Create("QXAllPlugins");
            analyticsManager = root->AddComponent<analytics::QXAnalyticsManager>();
            BuildScreen(root);
        });
        Frames(1);
        analyticsManager->_DebugMode = true;
    }
    void TearDown() override { platform::Application::Configure(saved_); }

    /// Whether a second `Screen`, made in a later scene, outlives its first
    /// frame.
    template <class Screen>
    bool ALaterCopySurvives() {
        Screen* second = nullptr;
        engine.BuildScene("Again", [&](platform::Scene&) {
            second = platform::GameObject::Create("Copy")->AddComponent<Screen>();
        });
        platform::Ref<Screen> copy(second);
        Frames(1);
        return static_cast<bool>(copy);
    }

    analytics::QXAnalyticsManager* analyticsManager = nullptr;

private:
    platform::Settings saved_;
};

}  // namespace citybus::test
