// The real main menu by keyboard and gamepad: where the focus starts on
// every screen, the order Tab walks, where back leads, and the level strip
// scrolling under the focus, the wheel and a drag.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/LevelStrip.h"
#include "frontend/PlayerPrefz.h"
#include "gameplay/SessionManager.h"
#include "gameplay/UIManager.h"
#include "platform/app/application.h"
#include "platform/adclients/ad_sandbox.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/navigation.h"
#include "scenes/cash_panel_builder.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene_fixture.h"

namespace citybus::test {
namespace {

using platform::GameObject;
using platform::KeyCode;

// Drives the built main menu with simulated keys, pad, wheel and touches, and reads the outcome
// from the navigator, the strip and the canvas rectangles. A test that needs stored preferences
// writes them first, then opens the menu, which loads the scene afresh, and clicks its way to a
// screen by object path. Frames run after the clicks so that the screen is in place before it is
// read. Focus is compared as text, the button's path below the active screen. The level list tests
// also hold a pointer to the strip, which belongs to the menu loaded last.
class MenuKeys : public SceneTest {
protected:
    MenuKeys() {
        scenes::RegisterMainMenuScene(engine);
        engine.RegisterScene("Gameplay", [](platform::Scene&) {});
        // The cash panel lives for the whole run, as the splash leaves it.
        engine.BuildScene("Boot", [](platform::Scene&) { scenes::cash::BuildCashBundles(); });
    }
    // Loading the scene again puts the main panel back, whatever screen the previous case left
    // open. Preferences must be written before this call to be there when the menu is built.
    void Open() {
        engine.LoadSceneImmediate("MainMenu");
        Frames(2);
        Tap(KeyCode::Tab);  // shows the focus
    }
    // The instance is dereferenced unchecked, so a navigator must exist before any helper built on
    // this is called.
    static platform::UiNavigator& Nav() { return *platform::UiNavigator::instance; }
    // A button's path below its screen, so rows' "Up" and "Down" read apart.
    static std::string Name(const platform::Button* b, const platform::NavigationScreen* screen) {
        std::string name;
        // Climbs from the button to the screen, which is left out, and puts each parent in front:
        // Up inside MusicRow inside Box becomes Box/MusicRow/Up.
        for (const platform::Transform* t = b->transform(); t && t != screen->transform(); t = t->parent())
            name = t->gameObject()->name + (name.empty() ? "" : "/" + name);
        return name;
    }
    std::string Focus() const {
        platform::Button* b = Nav().selected();
        // With nothing selected a plain marker comes back, so a lost focus fails a comparison and
        // the message shows it.
        return b ? Name(b, Nav().ActiveScreen()) : "<none>";
    }
    std::string ScreenName() const {
        platform::NavigationScreen* s = Nav().ActiveScreen();
        return s ? s->gameObject()->name : "<none>";
    }
    // Starts at whatever has the focus now and stops when the walk comes round to it, so the first
    // button is listed once and has the focus again at the end.
    std::vector<std::string> TabOrder() {
        std::vector<std::string> order;
        const std::string first = Focus();
        order.push_back(first);
        // The limit ends a walk that never returns to its start. It must stay above the longest
        // expected list, the 23 entries of the level screen.
        for (int i = 0; i < 40; ++i) {
            Tap(KeyCode::Tab);
            if (Focus() == first) break;
            order.push_back(Focus());
        }
        return order;
    }
};

using Order = std::vector<std::string>;

TEST_F(MenuKeys, EveryScreenStartsItsFocusWalksInReadingOrderAndGoesBackOneScreen) {
    const std::string m = "MainMenu/";
    struct Case {
        const char* screen;
        std::function<void()> open;  // from the main menu
        Order tabOrder;              // from the first focus
        const char* afterBack;       // the screen Backspace leads to
    };
    // The walk starts at Level01 and wraps round, so a button that stands before the tiles in
    // reading order comes at the end of this list.
    const Order levels = [] {
        Order o;
        for (int k = 1; k <= 20; ++k) o.push_back("leftPanel/LevelsGrid/Level" + std::string(k < 10 ? "0" : "") + std::to_string(k));
        o.push_back("BackButton");
        o.push_back("leftPanel/MoreButton");
        o.push_back("CashDisplay/PlusButton");  // top right, first in reading order
        return o;
    }();
    // The paths are relative to the screen and start at its first focus, not at its top left
    // corner. Backspace on the main panel is expected to leave it open.
    const Case cases[] = {
        {"MainPanel", [] {},
         {"PlayButton", "GarageButton", "ModesButton", "HelpButton", "SettingsButton", "RateUsButton", "MoreGamesButton",
          "ExitButton", "CashDisplay/PlusButton"},
         "MainPanel"},
        {"RateUsPanel", [&] { Click(m + "MainPanel/RateUsButton"); }, {"Box/YesButton", "Box/NoButton"}, "MainPanel"},
        {"MoreGamesPanel", [&] { Click(m + "MainPanel/MoreGamesButton"); }, {"Box/YesButton", "Box/NoButton"}, "MainPanel"},
        {"MainPage", [&] { Click(m + "MainPanel/CashDisplay/PlusButton"); },
         {"Box/Offers/Offer0/Button", "Box/Offers/Offer1/Button", "Box/Offers/Offer2/Button", "Box/CloseButton",
          "Box/VideoButton"},
         "MainPanel"},
        {"HelpPanel", [&] { Click(m + "MainPanel/HelpButton"); }, {"Box/CloseButton"}, "MainPanel"},
        {"GameModes", [&] { Click(m + "MainPanel/ModesButton"); },
         {"FreeModeButton", "ChallengeModeButton", "BackButton", "NextButton"}, "MainPanel"},
        {"VehicalSelection", [&] { Click(m + "MainPanel/GarageButton"); },
         {"PlayButton", "CashDisplay/PlusButton", "BackButton", "NextButton", "MenuButton"}, "MainPanel"},
        {"UnlockPanel", [&] {
             // The question is raised by the garage's second vehicle, so NextButton has to come
             // before the buy button. Its panel lies inside the garage, and back leads there and
             // not to the main panel.
             Click(m + "MainPanel/GarageButton");
             Click(m + "VehicalSelection/NextButton");
             Click(m + "VehicalSelection/Vehicles/Vehicle1/BuyButton");
         },
         {"Box/YesButton", "Box/NoButton"}, "VehicalSelection"},
        {"ReceiptPanel", [&] {
             // Goes the whole way through the purchase. Back from the receipt must land in the
             // garage, not on the question that was just answered.
             Click(m + "MainPanel/GarageButton");
             Click(m + "VehicalSelection/NextButton");
             Click(m + "VehicalSelection/Vehicles/Vehicle1/BuyButton");
             Click(m + "VehicalSelection/UnlockPanel/Box/YesButton");
         },
         {"Box/OkButton"}, "VehicalSelection"},
        {"LevelSelection", [&] { Click(m + "MainPanel/PlayButton"); }, levels, "MainPanel"},
        {"SettingPanel", [&] { Click(m + "MainPanel/SettingsButton"); },
         {"Box/MusicButton", "Box/SoundButton", "Box/ControlsRow/Value", "Box/MasterRow/Down", "Box/MasterRow/Up",
          "Box/CameraRow/Down", "Box/CameraRow/Up", "Box/MusicRow/Down", "Box/MusicRow/Up", "Box/SteeringRow/Value",
          "Box/EffectsRow/Down", "Box/EffectsRow/Up", "Box/KeysButton", "Box/WindowRow/Value", "Box/PrivacyButton",
          "Box/SizeRow/Down", "Box/SizeRow/Up", "Box/ShareUsageRow/Value", "Box/CloseButton"},
         "MainPanel"},
        {"KeyBindings", [&] {
             // Two screens deep: back must go up one, to the settings, and not straight to the
             // main panel.
             Click(m + "MainPanel/SettingsButton");
             Click(m + "SettingPanel/Box/KeysButton");
         },
         {"ACCELERATERow/Key", "GETINOUTRow/Key", "REVERSERow/Key", "PUNCHRow/Key", "STEERLEFTRow/Key",
          "CATCHTHROWRow/Key", "STEERRIGHTRow/Key", "HOLDRow/Key", "HANDBRAKERow/Key", "JUMPRow/Key", "SHIFTRow/Key",
          "CAMERARow/Key", "BackButton", "ResetButton"},
         "SettingPanel"},
        {"ExitPanel", [&] { Click(m + "MainPanel/ExitButton"); }, {"Box/NoButton", "Box/YesButton"}, "MainPanel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // Wipes what earlier cases stored before the cash is added and the menu is built. An
        // unlock counter left over would also move the first focus of the level list away from
        // Level01.
        platform::PlayerPrefs::DeleteAll();
        frontend::PlayerPrefz::AddIntoTotalCash(5000);
        Open();
        c.open();
        Frames(2);
        // A wrong screen would make the comparisons below meaningless, so it ends the whole test
        // and not just this case.
        ASSERT_EQ(ScreenName(), c.screen);
        EXPECT_TRUE(Nav().focusVisible());
        EXPECT_EQ(TabOrder(), c.tabOrder);
        Tap(KeyCode::Backspace);
        Frames(1);
        EXPECT_EQ(ScreenName(), c.afterBack);
    }
}

// A standard banner at the top centre covers nothing of any menu screen:
// titles and controls start below its strip at every window size.
TEST_F(MenuKeys, NoScreenPutsAnythingUnderTheTopBanner) {
    const std::string m = "MainMenu/";
    const std::pair<const char*, std::function<void()>> screens[] = {
        {"MainPanel", [] {}},
        {"HelpPanel", [&] { Click(m + "MainPanel/HelpButton"); }},
        {"GameModes", [&] { Click(m + "MainPanel/ModesButton"); }},
        {"VehicalSelection", [&] { Click(m + "MainPanel/GarageButton"); }},
        {"LevelSelection", [&] { Click(m + "MainPanel/PlayButton"); }},
        {"SettingPanel", [&] { Click(m + "MainPanel/SettingsButton"); }},
        {"KeyBindings", [&] {
             Click(m + "MainPanel/SettingsButton");
             Click(m + "SettingPanel/Box/KeysButton");
         }},
    };
    // The size of a 320 by 50 dp banner in canvas units. On a canvas of 1280 by 720, a banner of
    // 640 by 100 units would fill x 320 to 960 and y 620 to 720.
    const glm::vec2 banner = glm::vec2(320, 50) * platform::adclients::AdSandbox::kUnitsPerDp;
    for (const auto& [name, open] : screens) {
        SCOPED_TRACE(name);
        Open();
        open();
        Frames(2);
        ASSERT_EQ(ScreenName(), name);
        GameObject* screen = Nav().ActiveScreen()->gameObject();
        // Looked up for each screen, because Open has just loaded a new scene and the canvas of
        // the last one went with the old scene.
        platform::Canvas& menu = *GameObject::Find("MainMenu")->GetComponent<platform::Canvas>();
        for (glm::vec2 size : {glm::vec2{1024, 576}, glm::vec2{1280, 720}, glm::vec2{1366, 768}, glm::vec2{3840, 2160}}) {
            SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
            // The size must be set before CanvasSize and the rectangles are read, as they are
            // worked out for it.
            menu.screenSize = size;
            const glm::vec2 c = menu.CanvasSize();
            // Canvas rectangles count y up from the bottom edge.
            const platform::Rect strip{(c.x - banner.x) / 2, c.y - banner.y, banner.x, banner.y};
            std::vector<GameObject*> stack{screen};
            while (!stack.empty()) {
                GameObject* g = stack.back();
                stack.pop_back();
                // Children are pushed after this test, so an inactive object takes its whole
                // subtree out of the walk.
                if (!g->activeInHierarchy()) continue;
                for (platform::Transform* t : g->transform()->children()) stack.push_back(t->gameObject());
                // Plain containers draw nothing and are not judged, but their children are already
                // on the stack.
                if (!g->GetComponent<platform::Graphic>()) continue;
                const platform::Rect r = g->GetComponent<platform::RectTransform>()->GetCanvasRect();
                // One unit of slack lets rounding through; without this the background of a screen
                // would count as lying under the banner.
                if (r.width >= c.x - 1 && r.height >= c.y - 1) continue;  // the screen's own background
                // The comparisons are strict, so a title whose top edge just touches the strip
                // passes.
                const bool under = r.x < strip.x + strip.width && strip.x < r.x + r.width && r.y < strip.y + strip.height &&
                                   strip.y < r.y + r.height;
                // The top edge is r.y + r.height, so on a canvas 720 high a rectangle from y 600
                // with height 80 is reported as 40 units from the top.
                EXPECT_FALSE(under) << g->name << " reaches " << c.y - r.y - r.height << " units from the top";
            }
        }
        menu.screenSize = {0, 0};
    }
}

// Adds the level list to the menu fixture: opens it with a chosen unlock counter and tells which
// tiles are in sight.
class LevelStripKeys : public MenuKeys {
protected:
    // The counter is zero-based while tiles count from 1: 19 puts the focus on tile 20, and 0
    // leaves the list at its first tiles.
    void OpenList(int counter) {
        platform::PlayerPrefs::SetInt("CUNLOCKEDLEVELS", counter);
        Open();
        Click("MainMenu/MainPanel/PlayButton");
        Frames(2);
        strip = GameObject::Find("MainMenu/LevelSelection")->GetComponent<frontend::LevelStrip>();
    }
    // Whether tile `number` (1-based) lies whole on the 1280-unit screen.
    static bool OnScreen(int number) {
        const std::string n = (number < 10 ? "0" : "") + std::to_string(number);
        const platform::Rect r = GameObject::Find("MainMenu/LevelSelection/leftPanel/LevelsGrid/Level" + n)
                                     ->GetComponent<platform::RectTransform>()
                                     ->GetCanvasRect();
        // A tile cut by either edge counts as not on the screen, so a strip that stops short of
        // the tile fails.
        return r.x >= 0 && r.x + r.width <= 1280;
    }
    frontend::LevelStrip* strip = nullptr;
};

TEST_F(LevelStripKeys, TheFocusCarriesTheStripToTheLastLevelAndBack) {
    OpenList(19);
    EXPECT_EQ(Focus(), "leftPanel/LevelsGrid/Level20") << "the newest level takes the focus";
    EXPECT_TRUE(OnScreen(20));
    EXPECT_FLOAT_EQ(strip->x(), -3600) << "the list's own starting place";
    // Nineteen steps lead from tile 20 to tile 1, and the strip has to follow them.
    for (int i = 0; i < 19; ++i) Tap(KeyCode::LeftArrow);
    EXPECT_EQ(Focus(), "leftPanel/LevelsGrid/Level01");
    EXPECT_TRUE(OnScreen(1));
    EXPECT_FALSE(OnScreen(20));
    Tap(KeyCode::LeftArrow);
    EXPECT_EQ(Focus(), "leftPanel/LevelsGrid/Level01") << "nothing before the first";
    input.SetGamepadButton(platform::GamepadButton::DPadRight, true);  // held: repeats
    // Long enough for the repeats to cover the 19 steps from tile 1; repeats beyond that must
    // leave the focus on the last tile.
    RunSeconds(3);
    input.SetGamepadButton(platform::GamepadButton::DPadRight, false);
    Frames(1);
    EXPECT_EQ(Focus(), "leftPanel/LevelsGrid/Level20");
    EXPECT_TRUE(OnScreen(20));
    Tap(KeyCode::Return);
    // Tile 20 starts level 19, since CurrentLevel counts from 0.
    EXPECT_EQ(gameplay::SessionManager::CurrentLevel, 19) << "the last level can be started";
}

TEST_F(LevelStripKeys, TheWheelAndADragScrollWithinTheStrip) {
    OpenList(0);
    const float start = strip->x();
    EXPECT_TRUE(OnScreen(1));
    input.AddScroll({0, 5});  // toward the first levels: already there
    Frames(1);
    EXPECT_FLOAT_EQ(strip->x(), start);
    // More notches than the list needs, so that the strip runs into its lower limit and the check
    // of minX tests the stop.
    for (int i = 0; i < 40; ++i) {
        input.AddScroll({0, -1});
        Frames(1);
    }
    EXPECT_TRUE(OnScreen(20)) << "the wheel reaches the last tile";
    EXPECT_FALSE(OnScreen(1));
    EXPECT_FLOAT_EQ(strip->x(), strip->minX()) << "and stops there";
    input.AddScroll({0, 3});
    Frames(1);
    // Scrolling up raises x. Leaving the limit also gives the drag below room to move the strip by
    // its full 300.
    EXPECT_FLOAT_EQ(strip->x(), strip->minX() + 3 * frontend::LevelSelection::kScrollStep);

    // A finger (or the mouse) dragging across the strip moves it with it.
    const float before = strip->x();
    input.TouchDown(0, {600, 360});
    Frames(1);
    for (int i = 1; i <= 10; ++i) {
        // Ten moves of 30 carry the finger from 600 to 900. A frame follows each one, so the strip
        // sees a drag and not a single jump.
        input.TouchMove(0, {600.0f + 30 * i, 360});
        Frames(1);
    }
    input.TouchUp(0, {900, 360});
    Frames(1);
    EXPECT_NEAR(strip->x(), before + 300, 0.5f);
    // Outside the strip's band a drag does nothing.
    input.TouchDown(1, {600, 650});
    Frames(1);
    // A drag of 500 to the left, long enough that any effect would show against the half unit
    // allowed below.
    input.TouchMove(1, {100, 650});
    Frames(1);
    input.TouchUp(1, {100, 650});
    Frames(1);
    EXPECT_NEAR(strip->x(), before + 300, 0.5f);
}

TEST_F(LevelStripKeys, TilesShowTheirRewardAndWhetherTheyAreDone) {
    // The key counts levels from 0, so this marks tile 1. It is set before the list opens, because
    // the tiles are read from the newly built menu.
    platform::PlayerPrefs::SetInt("CLEVELDONE0", 1);
    OpenList(2);
    // The fixed zero in the path limits this helper to tiles 1 to 9. A missing child is not
    // checked for.
    auto text = [](int number, const char* child) {
        return GameObject::Find("MainMenu/LevelSelection/leftPanel/LevelsGrid/Level0" + std::to_string(number) + "/" + child)
            ->GetComponent<platform::Text>()
            ->text;
    };
    auto done = [](int number) {
        return GameObject::Find("MainMenu/LevelSelection/leftPanel/LevelsGrid/Level0" + std::to_string(number) + "/Done") !=
               nullptr;
    };
    EXPECT_EQ(text(1, "Reward"), "200 $");
    EXPECT_EQ(text(4, "Reward"), "350 $");
    EXPECT_TRUE(done(1));
    EXPECT_EQ(text(1, "State"), "DONE");
    EXPECT_FALSE(done(2)) << "unlocked by the counter, not completed";
    EXPECT_EQ(text(2, "State"), "PLAY");
    EXPECT_EQ(text(4, "State"), "");
    // With the counter at 2, tile 4 is level 3 and lies beyond it, hence the lock and the empty
    // state text.
    EXPECT_TRUE(GameObject::Find("MainMenu/LevelSelection/leftPanel/LevelsGrid/Level04/Lock"));
}

}  // namespace
}  // namespace citybus::test
