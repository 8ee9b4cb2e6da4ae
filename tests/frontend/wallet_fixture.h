#pragma once
// The cash wallet on the real progress store and the ad sandbox: the ads
// manager started through its download (RewardedLocation1 on AdMob; every
// video fills after 0.2 s and completes after 0.5 s unless a test says
// otherwise), the sound manager, and the cash panel manager on a persistent
// root with its overlay laid out as the scene builder lays it out:
//   CashBundles/CashPanel                  canvasGameobject, rewardsByVideos, CashPanelController
//   CashBundles/CashPanel/MainPage         the main page (first child)
//   CashBundles/CashPanel/MainPage/BlackOut
//   CashBundles/CashPanel/MainPage/Offer<i>/Label
//   CashBundles/CashPanel/Confirmation/Text
// Displays are made in a scene of their own ("Screen"), so a scene load
// takes them away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/CashPanelController.h"
#include "frontend/GTSoundManager.h"
#include "frontend/cashBundlesManager.h"
#include "frontend/cashPlusButton.h"
#include "frontend/rewardsByVideos.h"
#include "platform/adclients/ad_sandbox.h"
#include "platform/audio/audio.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/ui.h"
#include "tests/ads/ads_fixture.h"
#include "tests/support/temp_dir.h"

namespace citybus::test {

class WalletTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        platform::PlayerPrefs::Open(dir.Path());
        platform::Time::SetTimeScale(1);
        ResetStatics();
        QuickVideos(platform::adclients::ShowOutcome::Completed);
        StartWith(Document("{}", R"({"RewardedLocation1": {"Network": ["Admob"]}})"), 0.5);
        MakeSoundManager();
        MakeCashManager();
        Frames(1);  // the managers start
    }
    void TearDown() override {
        ResetStatics();
        platform::PlayerPrefs::Close();
        AdsTest::TearDown();
    }

    static void ResetStatics() {
        frontend::cashPlusButton::instances.clear();
        frontend::cashBundlesManager::CASH_STR = "PlayerCash";
        frontend::cashBundlesManager::refreshDelegate = nullptr;
    }

    /// AdMob's rewarded videos: fill after 0.2 s, end with `outcome` after
    /// 0.5 s (skips and early closes after 0.3 s).
    static void QuickVideos(platform::adclients::ShowOutcome outcome) {
        auto config = platform::adclients::SandboxConfig::Default();
        auto& rule = config.Rule(platform::adclients::AdNetwork::AdMob, platform::adclients::AdFormat::Rewarded);
        rule.loadSeconds = 0.2;
        rule.showSeconds = 0.5;
        rule.closeAfter = 0.3;
        rule.outcome = outcome;
        platform::adclients::AdSandbox::Configure(config);
    }

    /// Runs frames until the video on screen has ended and the next one has
    /// loaded (the manager re-loads one second of game time after a show).
    void FinishVideo() {
        auto showing = [] {
            auto* s = platform::adclients::AdSandbox::Find();
            return s && s->IsShowing();
        };
        ASSERT_TRUE(RunUntil(showing, 1)) << "no video went on screen";
        ASSERT_TRUE(RunUntil([&] { return !showing(); }, 5)) << "the video did not end";
        RunSeconds(1.5);
    }

    void MakeSoundManager() {
        engine.BuildScene("Sound", [&](platform::Scene&) {
            auto* go = platform::GameObject::Create("GTSoundManager");
            effects = go->AddComponent<platform::AudioSource>();
            sound = go->AddComponent<frontend::GTSoundManager>();
            sound->PurchaseSFX = std::make_shared<platform::AudioClip>();
            sound->PurchaseSFX->name = "coin";
            sound->PurchaseSFX->sampleRate = 22050;
            sound->PurchaseSFX->samples.assign(2205, 0);
        });
    }

    /// The cash panel manager with its overlay, as the game's scenes set it.
    frontend::cashBundlesManager* MakeCashManager(const std::string& name = "CashBundles",
                                                 std::vector<std::int32_t> rewards = {100, 1000, 2000}) {
        using platform::GameObject;
        frontend::cashBundlesManager* made = nullptr;
        engine.BuildScene("Cash", [&](platform::Scene&) {
            GameObject* root = GameObject::Create(name);
            made = root->AddComponent<frontend::cashBundlesManager>();
            made->CASH_STR_ASSIGN = "CTOTALCASH";
            made->cashRewards_Videos = std::move(rewards);
            GameObject* overlay = GameObject::CreateInactive("CashPanel", root->transform());
            overlay->AddComponent<platform::RectTransform>();
            overlay->AddComponent<platform::Canvas>();
            made->canvasGameobject = overlay;
            GameObject* page = GameObject::Create("MainPage", overlay->transform());
            GameObject* blackOut = GameObject::Create("BlackOut", page->transform());
            auto* rewardsPanel = overlay->AddComponent<frontend::rewardsByVideos>();
            auto* controller = overlay->AddComponent<frontend::CashPanelController>();
            for (int i = 0; i < 3; ++i) {
                GameObject* offer = GameObject::Create("Offer" + std::to_string(i), page->transform());
                offer->AddComponent<platform::Button>();
                rewardsPanel->buttons.emplace_back(offer);
                rewardsPanel->texts_.emplace_back(
                    GameObject::Create("Label", offer->transform())->AddComponent<platform::Text>());
            }
            GameObject* confirmation = GameObject::CreateInactive("Confirmation", overlay->transform());
            controller->panelConfirmation = confirmation;
            controller->blackOut = blackOut;
            controller->confirmCash = GameObject::Create("Text", confirmation->transform())->AddComponent<platform::Text>();
            controller->confirmCash->text = "previous text";
            if (!cash) {
                cash = made;
                panel = rewardsPanel;
                cashPanel = controller;
            }
        });
        return made;
    }

    /// A display in the "Screen" scene (built afresh unless `keep`), its
    /// label first showing `text`.
    frontend::cashPlusButton* MakeDisplay(const std::string& name, const std::string& text = "",
                                          bool dontAdd = false, bool active = true) {
        frontend::cashPlusButton* display = nullptr;
        auto build = [&] {
            // Made inactive so that the fields are set before the display
            // wakes, as a scene file has them.
            auto* go = platform::GameObject::CreateInactive(name);
            auto* label = platform::GameObject::Create("CashText", go->transform())->AddComponent<platform::Text>();
            label->text = text;
            display = go->AddComponent<frontend::cashPlusButton>();
            display->cashText = label;
            display->dontAddInRefreshList = dontAdd;
            go->SetActive(active);
        };
        if (!screenBuilt_) {
            engine.BuildScene("Screen", [&](platform::Scene&) { build(); });
            screenBuilt_ = true;
        } else {
            build();
        }
        return display;
    }
    /// Takes the "Screen" scene and its displays away.
    void LeaveScreen() {
        engine.BuildScene("Other", [](platform::Scene&) {});
        screenBuilt_ = false;
    }

    static std::string Label(const frontend::cashPlusButton* d) { return d->cashText ? d->cashText->text : "<none>"; }
    std::string Confirmation() const { return cashPanel->confirmCash->text; }
    bool ConfirmationShown() const { return cashPanel->panelConfirmation->activeInHierarchy(); }
    std::string OfferLabel(int i) const { return panel->texts_[static_cast<size_t>(i)]->text; }
    static int Pref(const char* key, int fallback = 0) { return platform::PlayerPrefs::GetInt(key, fallback); }
    static int Cash() { return Pref("CTOTALCASH"); }
    int CoinsPlayed() const { return effects->clip == sound->PurchaseSFX ? effects->playCount() : 0; }

    /// Opens the overlay and runs its first frame.
    void OpenCashPanel() {
        frontend::cashBundlesManager::showCashBundle();
        Frames(1);
    }

    TempDir dir;
    frontend::cashBundlesManager* cash = nullptr;
    frontend::rewardsByVideos* panel = nullptr;
    frontend::CashPanelController* cashPanel = nullptr;
    frontend::GTSoundManager* sound = nullptr;
    platform::AudioSource* effects = nullptr;

private:
    bool screenBuilt_ = false;
};

}  // namespace citybus::test
