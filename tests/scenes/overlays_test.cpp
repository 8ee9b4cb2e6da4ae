// What lies over the game's screens, in the real scenes: a full-screen test
// ad, the cross-promotion page, the native alert, the cash panel and its
// confirmation take every key and pad button while they are on top (the
// back keys close them, nothing reaches the screen under them), and the
// cross-promotion icon and the banner cover no control of any screen at
// any window shape.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/CrossPromoClientController.h"
#include "ads/CrossPromoInterstitial.h"
#include "frontend/GameSettings.h"
#include "frontend/PlayerPrefz.h"
#include "frontend/QXNativeAlertAndroid.h"
#include "frontend/cashBundlesManager.h"
#include "gameplay/SessionManager.h"
#include "gameplay/UIManager.h"
#include "platform/adclients/ad_sandbox.h"
#include "platform/app/application.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/navigation.h"
#include "scenes/cash_panel_builder.h"
#include "scenes/crosspromo_ui.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene_fixture.h"

namespace citybus::test {
namespace {

using platform::GameObject;
using platform::GamepadButton;
using platform::KeyCode;
using platform::Rect;

// Puts overlays and screens of the real scenes on top of one another and checks two things: that
// keys stay with the overlay, and that the icon and banner rectangles keep clear of the buttons.
// The overlays are built once in a boot scene and outlive the scenes loaded later, so a row has to
// take them down itself before the next begins. The key test compares a text snapshot of the state
// under the overlay before and after each press. The layout test runs no frames while it changes
// the canvas size; it just reads rectangles again. Time scale is global and is put back at the
// end.
class Overlays : public SceneTest {
protected:
    Overlays() {
        // The level is static and would otherwise be whatever an earlier test chose.
        gameplay::SessionManager::CurrentLevel = 0;
        scenes::RegisterMainMenuScene(engine);
        scenes::RegisterGameplayScene(engine);
        // What the splash leaves for the whole run: the cash panel and the
        // maker's cross-promotion widgets, the interstitial's pictures in.
        engine.BuildScene("Boot", [](platform::Scene&) {
            scenes::cash::BuildCashBundles();
            scenes::BuildCrossPromotion(GameObject::Create("QXAllPlugins"));
        });
        Frames(1);  // the interstitial starts (and empties its list) before a list can arrive
        auto picture = platform::Sprite::Create(std::make_shared<platform::Texture2D>(64, 36));
        // Hands over a list of one entry with a picture made in memory, by the same handler that
        // takes a loaded list, so the page has something to show without a network.
        ads::CrossPromoInterstitial::Instance->CrossPromotionServerController__onInterstitialLoaded(
            {ads::AppDetails("https://play.google.com/store/apps/details?id=com.maker.taxirush", picture)});
    }
    // The pause panel sets the global time scale to 0, which would freeze the tests that follow.
    ~Overlays() override { platform::Time::SetTimeScale(1); }

    // Press and release get a frame each, so two calls with the same button count as two presses.
    void Pad(GamepadButton b) {
        input.SetGamepadButton(b, true);
        Frames(1);
        input.SetGamepadButton(b, false);
        Frames(1);
    }
    static bool Active(const std::string& path) {
        GameObject* go = GameObject::Find(path);
        // A path that finds nothing counts as inactive, so callers need not know whether an object
        // has been built yet.
        return go && go->activeInHierarchy();
    }
    /// Takes down whatever a row left up: the overlays outlive the scenes.
    void CloseOverlays() {
        if (auto* ad = platform::adclients::AdSandbox::Find(); ad && ad->IsShowing()) ad->CloseShow();
        ads::CrossPromoInterstitial::Instance->hideInterstitial();
        // Alerts share one name, so the loop goes on until none is found.
        while (GameObject* alert = GameObject::Find("QXNativePopup")) {
            alert->SetActive(false);
            platform::Object::Destroy(alert);
        }
        frontend::cashBundlesManager::hideCashBundleS();
        // Lets the closing take effect before the caller looks at the top screen.
        Frames(1);
    }
    static platform::NavigationScreen* Top() {
        platform::UiNavigator* nav = platform::UiNavigator::instance.Get();
        return nav ? nav->ActiveScreen() : nullptr;
    }
    static std::string TopScreen() {
        platform::NavigationScreen* s = Top();
        // The marker is also an expected value: the layout table uses it for play, where no
        // navigation screen is on top.
        return s ? s->gameObject()->name : "<none>";
    }
};

// ---- Keys -----------------------------------------------------------------

struct Under {
    const char* name;
    const char* screen;  // its navigation screen, on top once the overlay is gone
    // Has to leave its screen on top, frames included, as the caller checks that straight away.
    std::function<void()> open;
};

// One thing that can lie on top: show puts it there, and up tells whether it is still there, which
// decides if further keys belong to it.
struct Overlay {
    const char* name;
    const char* own;  // the root of its objects
    std::function<void()> show;
    std::function<bool()> up;
};

// Everything a key could change under an overlay, as one line; the
// overlay's own objects (under `own`) left out.
std::string UnderState(const std::function<bool(const std::string&)>& active, const std::string& own) {
    // The time scale gives away a pause that was lifted, and the volume and the two switches give
    // away a settings button that was pressed.
    std::string s = "scale " + std::to_string(platform::Time::timeScale()) + "; master " +
                    std::to_string(frontend::GameSettings::MasterVolume()) + "; music " +
                    std::to_string(platform::PlayerPrefs::GetInt("Music", 1)) + "; sound " +
                    std::to_string(platform::PlayerPrefs::GetInt("sound", 1)) + ";";
    // A path that begins with the overlay's root is skipped: with CashBundles neither cash page is
    // listed, while with AdSandbox all these paths are compared.
    for (const char* path :
         {"MainMenu/MainPanel", "MainMenu/ExitPanel", "MainMenu/SettingPanel", "MainMenu/SettingPanel/Box/KeyBindings",
          "MainMenu/LevelSelection", "MainMenu/VehicalSelection", "MainMenu/MainPanel/HelpPanel", "MainMenu/LoadingScreen",
          "HUD/PausePanel", "HUD/GamePlayPanel", "HUD/LoadingPanel", "CashBundles/CashPanel/MainPage",
          "CashBundles/CashPanel/Confirmation"})
        if (std::string(path).rfind(own, 0) != 0 && active(path)) s += std::string(" ") + path;
    return s;
}

// Crosses 4 screens with 5 overlays and 6 key rows. The cash panel over itself is left out, which
// leaves 19 pairs and 114 rows.
TEST_F(Overlays, WhateverIsOnTopTakesEveryKeyAndTheBackKeysCloseIt) {
    const Under unders[] = {
        {"the pause panel", "PausePanel", [this] {
             // The objective panel has to be closed before the pause button is pressed. A failed
             // ASSERT in here leaves just this lambda; the check of the top screen after open() is
             // what ends the test.
             engine.LoadSceneImmediate(scenes::kGameplayScene);
             Frames(2);
             Click("HUD/ObjectivePanel/CloseButton");
             Frames(1);
             ASSERT_TRUE(Click("HUD/GamePlayPanel/PauseButton"));
             Frames(1);
             ASSERT_EQ(platform::Time::timeScale(), 0);
         }},
        {"the settings", "SettingPanel", [this] {
             engine.LoadSceneImmediate(scenes::kMainMenuScene);
             Frames(2);
             ASSERT_TRUE(Click("MainMenu/MainPanel/SettingsButton"));
             Frames(1);
         }},
        {"the cash panel", "MainPage", [this] {
             engine.LoadSceneImmediate(scenes::kMainMenuScene);
             Frames(2);
             // Here the cash panel is the screen underneath, so that a confirmation, an ad or an
             // alert can be tried on top of it.
             frontend::cashBundlesManager::showCashBundle();
             Frames(1);
         }},
        {"the main menu", "MainPanel", [this] {
             engine.LoadSceneImmediate(scenes::kMainMenuScene);
             Frames(2);
         }},
    };
    // The cash panel and its confirmation share one root, so opening or closing either does not
    // count as a change under the overlay.
    const Overlay overlays[] = {
        {"a test ad", "AdSandbox",
         [] {
             platform::adclients::AdSandbox::Current()->Show(platform::adclients::AdNetwork::IronSource,
                                                             platform::adclients::AdFormat::Interstitial, "unit", {}, "");
         },
         [] { return platform::adclients::AdSandbox::Current()->IsShowing(); }},
        {"the cross-promotion page", "QXAllPlugins", [] { ads::CrossPromoInterstitial::Instance->showInterstitial(); },
         [] { return ads::CrossPromoInterstitial::Instance->_interstitialPanel->activeSelf(); }},
        {"the native alert", "QXNativePopup",
         [] { frontend::QXNativeAlertAndroid::showAlertBox("Rewarded video not available, Try again later."); },
         [] { return Active("QXNativePopup"); }},
        {"the cash panel", "CashBundles", [] { frontend::cashBundlesManager::showCashBundle(); },
         [] { return Active("CashBundles/CashPanel/MainPage"); }},
        {"a cash confirmation", "CashBundles", [] { frontend::cashBundlesManager::popub_message("100 cash!"); },
         [] { return Active("CashBundles/CashPanel/Confirmation"); }},
    };
    struct Keys {
        const char* name;
        bool closes;  // a back key: the overlay goes at the first press
        // A step for each press, so that the state can be compared after every one and not just at
        // the end of the row.
        std::vector<std::function<void()>> presses;
    };
    // Turns a key into a step to be run later. The key is captured by value, because the parameter
    // is gone by then.
    auto key = [this](KeyCode k) { return std::function<void()>([this, k] { Tap(k); }); };
    auto pad = [this](GamepadButton b) { return std::function<void()>([this, b] { Pad(b); }); };
    // The rows marked false may press the overlay's own buttons, and Enter can close it before the
    // row is through. So the last row does not demand that its Escape is what closes it.
    const Keys keys[] = {
        {"Escape", true, {key(KeyCode::Escape)}},
        {"Backspace", true, {key(KeyCode::Backspace)}},
        {"pad B", true, {pad(GamepadButton::B)}},
        {"Down, Down, Enter, Enter", false,
         {key(KeyCode::DownArrow), key(KeyCode::DownArrow), key(KeyCode::Return), key(KeyCode::Return)}},
        {"pad down, A, Start", false, {pad(GamepadButton::DPadDown), pad(GamepadButton::A), pad(GamepadButton::Start)}},
        {"Tab, Enter, Escape", false, {key(KeyCode::Tab), key(KeyCode::Return), key(KeyCode::Escape)}},
    };
    // Active is a protected member of the fixture, and UnderState is a free function that cannot
    // reach it, so it is passed in.
    const auto active = [](const std::string& path) { return Active(path); };
    for (const Under& under : unders) {
        // Opened again only when a row left it changed (keys after its
        // overlay went are the screen's own).
        std::string opened;
        for (const Overlay& overlay : overlays) {
            // The cash panel is not its own overlay.
            if (std::string(under.screen) == "MainPage" && std::string(overlay.name) == "the cash panel") continue;
            for (const Keys& k : keys) {
                SCOPED_TRACE(std::string(k.name) + " on " + overlay.name + " over " + under.name);
                // Comes first because an overlay left by the row before would hide the screen that
                // the next condition asks about.
                CloseOverlays();
                // The cash panel as the screen underneath is opened again for every row, since
                // CloseOverlays has just hidden it and the main panel is on top.
                if (opened.empty() || TopScreen() != under.screen || UnderState(active, "") != opened) {
                    // Stored settings and the time scale are reset before the scene is built, so a
                    // pause or a changed switch from an earlier row does not carry over.
                    platform::PlayerPrefs::DeleteAll();
                    platform::Time::SetTimeScale(1);
                    under.open();
                    ASSERT_EQ(TopScreen(), under.screen);
                    opened = UnderState(active, "");
                }
                // Taken with the screen open and the overlay not yet shown; all later comparisons
                // in the row are against this.
                const std::string before = UnderState(active, overlay.own);
                overlay.show();
                Frames(1);
                // If the overlay did not come up, the keys would go to the screen below and the
                // failures would mislead.
                ASSERT_TRUE(overlay.up());
                for (const auto& press : k.presses) {
                    // When a press closes the overlay, the rest of the row is dropped, because
                    // those keys would rightly act on the screen beneath.
                    press();
                    // Keys that reach the screen once the overlay is gone are its own.
                    if (!overlay.up()) break;
                    EXPECT_EQ(UnderState(active, overlay.own), before) << "with the overlay still up";
                }
                // The other rows end here; whether their keys closed the overlay is left open.
                if (!k.closes) continue;
                EXPECT_FALSE(overlay.up()) << "the back key closes it";
                // One more frame, in case the key that closed the overlay is still acted on by the
                // screen below, as Escape would be by the pause panel.
                Frames(1);
                EXPECT_EQ(UnderState(active, overlay.own), before) << "and does nothing under it";
                // For a confirmation over the cash panel this is what shows that the panel below
                // stayed open, since the snapshot leaves out everything under CashBundles.
                EXPECT_EQ(TopScreen(), under.screen);
            }
        }
    }
}

// ---- Layout -----------------------------------------------------------------

// The rectangle of every part of the icon (card, badge, hide button) as
// ShowIcons places it for `screen` on a screen of `size` pixels.
std::vector<Rect> IconRects(ads::ScreeName screen, glm::vec2 size) {
    ads::CrossPromoClientController& icons = *ads::CrossPromoClientController::Instance;
    // Has to come before the rectangles are read, because the placement depends on the screen
    // asked for.
    icons.ShowIcons(screen);
    GameObject* panel = icons._CrossPromoPannel.Get();
    // The icon's canvas must get the same size as the screen's, or rectangles from the two could
    // not be compared.
    panel->GetComponentInParent<platform::Canvas>()->screenSize = size;
    std::vector<Rect> out;
    for (GameObject* part : {panel, icons._Bagde->gameObject(), icons._hideButton.Get()})
        out.push_back(part->GetComponent<platform::RectTransform>()->GetCanvasRect());
    return out;
}

bool Overlap(const Rect& a, const Rect& b) {
    // Shared edges do not count: a button from x 0 to 100 and an icon that starts at x 100 are
    // apart.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The controls a player can press on the screen on top: its active
// buttons, or the whole HUD's in play.
std::vector<platform::Button*> Controls(GameObject* root) {
    std::vector<platform::Button*> out;
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        // Inactive or almost fully faded objects cannot be pressed. Their children are not pushed,
        // so the whole subtree drops out.
        if (!g->activeInHierarchy() || platform::CanvasGroup::AlphaOf(*g) <= 0.01f) continue;
        for (platform::Transform* t : g->transform()->children()) {
            // A screen inside this one is not on top.
            auto* nested = t->gameObject()->GetComponent<platform::NavigationScreen>();
            // An inner screen that is inactive or disabled is walked like any other part; the test
            // above then drops what is hidden.
            if (!nested || !nested->isActiveAndEnabled()) stack.push_back(t->gameObject());
        }
        if (auto* b = g->GetComponent<platform::Button>()) out.push_back(b);
    }
    return out;
}

// Opens each screen, sets three window sizes in turn and compares every button with the three
// parts of the icon and with the banner.
TEST_F(Overlays, TheIconAndTheBannerCoverNoControlOfAnyScreen) {
    struct Screen {
        const char* name;
        const char* scene;
        ads::ScreeName icon;  // the placement the icon has there
        std::function<void()> open;
    };
    const std::string m = "MainMenu/";
    // The path is captured by value, since the returned step runs long after this call.
    auto click = [](std::string path) { return [path] { Click(path); }; };
    auto clicks = [](std::vector<std::string> paths) {
        // The clicks follow one another without a frame between them, so each must bring up its
        // screen at once for the next path to work.
        return [paths] {
            for (const std::string& p : paths) Click(p);
        };
    };
    using ads::ScreeName;
    const std::string garage = m + "VehicalSelection/";
    // The level list stands here twice, before and after MoreButton, as the button changes what is
    // in view. The row with no screen name is play itself.
    const Screen screens[] = {
        {"MainPanel", scenes::kMainMenuScene, ScreeName::MainMenu, [] {}},
        {"HelpPanel", scenes::kMainMenuScene, ScreeName::MainMenu, click(m + "MainPanel/HelpButton")},
        {"RateUsPanel", scenes::kMainMenuScene, ScreeName::MainMenu, click(m + "MainPanel/RateUsButton")},
        {"MoreGamesPanel", scenes::kMainMenuScene, ScreeName::MainMenu, click(m + "MainPanel/MoreGamesButton")},
        {"ExitPanel", scenes::kMainMenuScene, ScreeName::MainMenu, click(m + "MainPanel/ExitButton")},
        {"GameModes", scenes::kMainMenuScene, ScreeName::MainMenu, click(m + "MainPanel/ModesButton")},
        {"VehicalSelection", scenes::kMainMenuScene, ScreeName::MainMenu,
         clicks({m + "MainPanel/GarageButton", garage + "NextButton"})},
        {"UnlockPanel", scenes::kMainMenuScene, ScreeName::MainMenu,
         clicks({m + "MainPanel/GarageButton", garage + "NextButton", garage + "Vehicles/Vehicle1/BuyButton"})},
        // The garage's NEXT keeps the icon of the main menu on the level list.
        {"LevelSelection", scenes::kMainMenuScene, ScreeName::MainMenu,
         clicks({m + "MainPanel/GarageButton", garage + "PlayButton"})},
        {"LevelSelection", scenes::kMainMenuScene, ScreeName::MainMenu,
         clicks({m + "MainPanel/GarageButton", garage + "PlayButton", m + "LevelSelection/leftPanel/MoreButton"})},
        {"SettingPanel", scenes::kMainMenuScene, ScreeName::MainMenu, click(m + "MainPanel/SettingsButton")},
        {"KeyBindings", scenes::kMainMenuScene, ScreeName::MainMenu,
         clicks({m + "MainPanel/SettingsButton", m + "SettingPanel/Box/KeysButton"})},
        {"LoadingScreen", scenes::kMainMenuScene, ScreeName::Loading,
         clicks({m + "MainPanel/PlayButton", m + "LevelSelection/leftPanel/LevelsGrid/Level01"})},
        {"<none>", scenes::kGameplayScene, ScreeName::GamePlay, click("HUD/ObjectivePanel/CloseButton")},
        {"ObjectivePanel", scenes::kGameplayScene, ScreeName::GamePlay, [] {}},
        {"PausePanel", scenes::kGameplayScene, ScreeName::GamePlay,
         clicks({"HUD/ObjectivePanel/CloseButton", "HUD/GamePlayPanel/PauseButton"})},
    };
    // Every on-screen control shows in play.
    frontend::GameSettings::SetOnScreenControls(frontend::GameSettings::OnScreenControls::Always);
    const glm::vec2 banner = glm::vec2(320, 50) * platform::adclients::AdSandbox::kUnitsPerDp;
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        engine.LoadSceneImmediate(s.scene);
        Frames(2);
        s.open();
        Frames(2);
        ASSERT_EQ(TopScreen(), s.name);
        platform::NavigationScreen* top = Top();
        // In play no navigation screen is active, so the walk starts from the HUD root.
        GameObject* root = top ? top->gameObject() : GameObject::Find("HUD");
        platform::Canvas& canvas = *root->GetComponentInParent<platform::Canvas>();
        // Collected once for all sizes: no frame runs in the loop below, so the buttons stay the
        // same and only their rectangles change.
        const std::vector<platform::Button*> controls = Controls(root);
        // An empty list would let a row pass with nothing compared; only the loading screen may
        // have no buttons.
        ASSERT_FALSE(controls.empty() && std::string(s.name) != "LoadingScreen");
        // Two 16 to 9 windows and one of 4 to 3, where the canvas has another shape and anchored
        // parts move closer together or apart.
        for (glm::vec2 size : {glm::vec2{1280, 720}, glm::vec2{1920, 1080}, glm::vec2{1024, 768}}) {
            SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
            canvas.screenSize = size;
            // Read after the size is set, because the banner is centred on the canvas that results
            // from it.
            const glm::vec2 c = canvas.CanvasSize();
            std::vector<std::pair<std::string, Rect>> covers;
            // Asked for again at each size, as the icon's parts sit elsewhere on another canvas.
            for (const Rect& r : IconRects(s.icon, size)) covers.emplace_back("the icon", r);
            // Y counts up from the bottom, so the banner's lower edge is the canvas height less
            // its own: 620 for a banner 100 high on a canvas of 720.
            covers.emplace_back("the banner", Rect{(c.x - banner.x) / 2, c.y - banner.y, banner.x, banner.y});
            for (platform::Button* b : controls) {
                const Rect r = b->GetComponent<platform::RectTransform>()->GetCanvasRect();
                for (const auto& [what, cover] : covers)
                    EXPECT_FALSE(Overlap(r, cover)) << what << " covers " << b->gameObject()->name;
            }
        }
        // Clears the size set for the test before the next row loads its scene.
        canvas.screenSize = {0, 0};
    }
}

}  // namespace
}  // namespace citybus::test
