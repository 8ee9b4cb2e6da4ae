#pragma once
// A headless engine with the gameplay scene built from level records made in
// the test (or read from assets/levels), prefs in a temp folder and the ads
// stub on a persistent object, so that interstitial requests can be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/QXAdsManager.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/Level.h"
#include "gameplay/SessionManager.h"
#include "gameplay/UIManager.h"
#include "platform/core/scene.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/ui.h"
#include "scenes/gameplay_scene.h"
#include "scenes/level_file.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace citybus::test {

class GameplayTest : public EngineTest {
protected:
    GameplayTest() {
        platform::PlayerPrefs::Open(dir.Path());
        engine.RegisterScene("MainMenu", [](platform::Scene&) {});
        engine.BuildScene("Boot", [](platform::Scene&) {
            platform::GameObject::Create("QXAds")->AddComponent<ads::QXAdsManager>();
        });
        ads = ads::QXAdsManager::Instance();
        platform::Time::SetTimeScale(1);
        gameplay::UIManager::nextbtn = 0;
        gameplay::Level::objconv = false;
    }
    ~GameplayTest() override { platform::PlayerPrefs::Close(); }

    /// One leg from (3, 0, -50) north to a bay at (5, 0, 60), two checkpoints.
    static scenes::LevelDef SimpleLevel() {
        scenes::LevelDef def;
        def.file = "test";
        def.loaded = true;
        def.Name = "Test level";
        scenes::LegDef leg;
        leg.Name = "Leg";
        leg.Player.pose.position = {100, 0, 100};
        leg.StartingPoint.pose = {{3, 0, -50}, {0, 0, 0}};
        leg.ParkingPoint = {{5, 0, 60}, {0, 90, 0}};
        leg.Prntcheckpoints = std::vector<scenes::Pose>{{{3, 0, -20}, {}}, {{3, 0, 20}, {}}};
        leg.Objectives = {"Drive to the bay."};
        def.levelthing.push_back(leg);
        def.CVehicle = {0};
        return def;
    }

    /// Builds the gameplay scene with `levels`, level `current` active; no
    /// frame has run yet.
    void Build(const std::vector<scenes::LevelDef>& levels, int current = 0) {
        gameplay::SessionManager::CurrentLevel = current;
        engine.BuildScene("Gameplay", [&](platform::Scene&) { scenes::BuildGameplayScene(levels); });
    }
    /// Build, then one frame, so that every first-frame step has run.
    void Play(const std::vector<scenes::LevelDef>& levels, int current = 0) {
        Build(levels, current);
        Frames(1);
    }
    void Play(const scenes::LevelDef& level) { Play(std::vector<scenes::LevelDef>{level}); }

    static platform::GameObject* Object(const std::string& path) { return platform::GameObject::Find(path); }
    static bool Active(const std::string& path) { return Object(path) != nullptr; }
    /// Clicks the button at `path`; false when it is absent or not clickable.
    static bool Click(const std::string& path) {
        platform::GameObject* go = Object(path);
        auto* button = go ? go->GetComponent<platform::Button>() : nullptr;
        return button && button->Click();
    }
    static std::string TextAt(const std::string& path) {
        platform::GameObject* go = Object(path);
        auto* text = go ? go->GetComponent<platform::Text>() : nullptr;
        return text ? text->text : "<none>";
    }
    int Requests(ads::PlaceholderName placeholder) const {
        int n = 0;
        for (auto p : ads->interstitialRequests()) n += p == placeholder;
        return n;
    }

    static gameplay::GamePlayManager& Manager() { return *gameplay::GamePlayManager::Instance; }
    static gameplay::UIManager& Hud() { return *Manager().mUImanager; }
    static gameplay::Level& CurrentLevel() { return *gameplay::Level::instance; }

    TempDir dir;
    ads::QXAdsManager* ads = nullptr;
};

}  // namespace citybus::test
