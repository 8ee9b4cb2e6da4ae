/*
 * Registers scene builders in the constructor and lets each test decide when they run. OpenMenu
 * loads the menu scene, which calls BuildMenuObjects. That method reads prices and levelButtons,
 * creates the panels and leaves their addresses in the public pointers, so changes to those two
 * fields must come before the load and the pointers must be used after it. The ads manager is a
 * separate, optional step: AddAdsManager sets the ads pointer through which Interstitials and
 * Reward work.
 */
#pragma once
// A headless engine with the preferences on a fresh SQLite file, the ads
// stub on a persistent object (its requests and reward callback can be
// read), and a small front-end scene: the main menu, vehicle and level
// panels, the loading screen and the exit confirmation, wired the way the
// scene builder wires them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/QXAdsManager.h"
#include "frontend/LevelSelection.h"
#include "frontend/MainMenuController.h"
#include "frontend/SharedContent.h"
#include "frontend/VehicalSelectionController.h"
#include "gameplay/SessionManager.h"
#include "gameplay/UIManager.h"
#include "platform/app/application.h"
#include "platform/core/scene.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/ui.h"
#include "tests/support/game_fixture.h"

namespace citybus::test {

class MenuTest : public GameTest {
protected:
    // Ad state to hand to Reward when the video should count as watched to the end.
    static constexpr const char* kComplete = "incentivized_result_complete";

    // CurrentLevel is static, so a level left by an earlier test in the same process would carry
    // over without this reset. The builders are stored here and not run. The menu builder captures
    // this, so it sees the field values of the moment of loading.
    MenuTest() {
        gameplay::SessionManager::CurrentLevel = 0;
        engine.RegisterScene("Gameplay", [](platform::Scene&) { platform::GameObject::Create("GameplayRoot"); });
        engine.RegisterScene("MainMenu", [this](platform::Scene&) { BuildMenuObjects(); });
    }

    /// The ads manager on a persistent object, as the splash leaves it.
    void AddAdsManager() {
        engine.BuildScene("Boot", [](platform::Scene&) {
            platform::GameObject::Create("QXAds")->AddComponent<ads::QXAdsManager>();
        });
        // Read after BuildScene, because the component is created inside the builder.
        ads = ads::QXAdsManager::Instance();
    }

    /// Loads the menu scene and runs its first frame.
    void OpenMenu() {
        // The builder has run by the time this returns, so the pointers are already set when the
        // first frame starts.
        engine.LoadSceneImmediate("MainMenu");
        Frames(1);
    }

    // Adds one for each request equal to the placeholder: requests A, B, A counted for A give 2.
    // With no ads manager the answer is 0, the same as for a manager that was asked for nothing.
    int Interstitials(ads::PlaceholderName placeholder) const {
        int n = 0;
        if (ads)
            for (auto p : ads->interstitialRequests()) n += p == placeholder;
        return n;
    }

    /// Runs the stored reward callback as a network would.
    void Reward(const std::string& adState) {
        // A failed ASSERT returns from this helper only and the calling test goes on, but the
        // missing callback is not called.
        ASSERT_TRUE(ads && ads->tmpOnRewardedComplete) << "no rewarded video was asked for";
        ads->tmpOnRewardedComplete(adState, "QX_rewardedReceiveReward");
    }

    // Null counts as inactive. The whole parent chain is taken into account, so an object switched
    // on under a hidden panel is still not active.
    static bool Active(const platform::Ref<platform::GameObject>& go) { return go && go->activeInHierarchy(); }
    // Looks at the component's object, not at whether the component itself is enabled.
    static bool Active(const platform::Component* c) { return c && c->gameObject()->activeInHierarchy(); }

    /// Prices of the garage's vehicles; set before OpenMenu.
    std::vector<float> prices{0, 500, 500, 500};
    /// Level buttons on the level panel.
    int levelButtons = 20;

    // Null until AddAdsManager is called. Interstitials and Reward both check for that.
    ads::QXAdsManager* ads = nullptr;
    // This pointer and those below it are null until the menu scene is built, and building it
    // again overwrites them.
    frontend::SharedContent* shared = nullptr;
    frontend::MainMenuController* mainMenu = nullptr;
    frontend::VehicalSelectionController* garage = nullptr;
    frontend::LevelSelection* levels = nullptr;
    platform::GameObject* loading = nullptr;
    platform::GameObject* exitPanel = nullptr;

private:
    // SharedContent is created first because the panels need its address. Each controller gets
    // that address and is then entered in it, so the links run both ways. The main panel starts
    // visible, while the garage, the level panel, the loading screen and the exit panel start
    // hidden.
    void BuildMenuObjects() {
        using platform::GameObject;
        GameObject* root = GameObject::Create("MainMenu");
        root->AddComponent<platform::RectTransform>();
        root->AddComponent<platform::Canvas>();
        shared = root->AddComponent<frontend::SharedContent>();

        GameObject* main = GameObject::Create("MainPanel", root->transform());
        main->AddComponent<platform::RectTransform>();
        mainMenu = main->AddComponent<frontend::MainMenuController>();
        mainMenu->sharedContent = shared;
        mainMenu->tuttorialPanel = GameObject::CreateInactive("HelpPanel", main->transform());
        shared->mainMenu = mainMenu;

        // Created inactive, so the wiring below is complete before a test shows the panel.
        GameObject* garagePanel = GameObject::CreateInactive("VehicalSelection", root->transform());
        garage = garagePanel->AddComponent<frontend::VehicalSelectionController>();
        garage->sharedContent = shared;
        garage->Busses = GameObject::Create("Busses", garagePanel->transform());
        // One index ties together the price, the model under Busses and the entry in vehicals. The
        // default prices give four vehicles, the first of them costing 0.
        for (size_t i = 0; i < prices.size(); ++i) {
            const std::string n = std::to_string(i);
            GameObject::Create("Bus" + n, garage->Busses->transform());
            GameObject* group = GameObject::Create("Vehicle" + n, garagePanel->transform());
            frontend::vehicalSelectionInfo v;
            v.locked = GameObject::Create("Locked", group->transform());
            v.selectBtn = GameObject::Create("SelectButton", group->transform());
            v.selectedBtn = GameObject::Create("SelectedBadge", group->transform());
            v.buyBtn = GameObject::Create("BuyButton", group->transform());
            v.buyText = v.buyBtn->AddComponent<platform::Text>();
            v.buyText->text = "BUY {##} $";
            v.unlockCash = prices[i];
            // Added once its fields are filled in, so the list never holds a half-wired entry.
            garage->vehicals.push_back(v);
        }
        garage->backBtn = GameObject::Create("BackButton", garagePanel->transform());
        garage->nextBtn = GameObject::Create("NextButton", garagePanel->transform());
        garage->buyBtn = GameObject::Create("PanelBuyButton", garagePanel->transform());
        garage->unlockPanel = GameObject::CreateInactive("UnlockPanel", garagePanel->transform());
        garage->unlockPCashText = GameObject::Create("Price", garage->unlockPanel->transform())->AddComponent<platform::Text>();
        garage->watchVideoPanel = GameObject::CreateInactive("WatchVideoPanel", garagePanel->transform());
        garage->watchVideoCashText =
            GameObject::Create("Price", garage->watchVideoPanel->transform())->AddComponent<platform::Text>();
        shared->vehicalSelection = garage;

        GameObject* levelPanel = GameObject::CreateInactive("LevelSelection", root->transform());
        levelPanel->AddComponent<platform::RectTransform>()->SetStretch();
        levels = levelPanel->AddComponent<frontend::LevelSelection>();
        levels->sharedcontent = shared;
        GameObject* grid = GameObject::Create("LevelsGrid", levelPanel->transform());
        auto* gridRect = grid->AddComponent<platform::RectTransform>();
        // Both anchors sit on one point, the middle of the left edge, so sizeDelta is the grid's
        // size itself, and the pivot makes it extend to the right from there.
        gridRect->anchorMin = gridRect->anchorMax = gridRect->pivot = {0, 0.5f};
        gridRect->sizeDelta = {3420, 180};
        // Object names count from 1 and the list from 0, so Levels[0] is the button called
        // "Level1". Buttons start out not interactable, so one that can be pressed was unlocked by
        // the code under test.
        for (int k = 0; k < levelButtons; ++k) {
            GameObject* button = GameObject::Create("Level" + std::to_string(k + 1), grid->transform());
            button->AddComponent<platform::RectTransform>();
            button->AddComponent<platform::Button>()->interactable = false;
            GameObject::Create("Label", button->transform())->AddComponent<platform::Text>();
            GameObject::Create("Lock", button->transform());
            levels->Levels.emplace_back(button);
        }
        levels->leftPanel = GameObject::Create("leftPanel", levelPanel->transform());
        levels->RightPanel = GameObject::CreateInactive("RightPanel", levelPanel->transform());
        shared->levelselection = levels;

        loading = GameObject::CreateInactive("LoadingScreen", root->transform());
        shared->loadingScreen = loading;
        exitPanel = GameObject::CreateInactive("ExitPanel", root->transform());
        shared->exit = exitPanel;
    }
};

}  // namespace citybus::test
