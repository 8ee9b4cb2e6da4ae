// What the player reads names the controls of the device in hand: the help
// and the tutorials say the keys as bound, the controller's buttons, or the
// on-screen buttons for touch, and follow the player from one to another.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ads/QXAdsManager.h"
#include "frontend/ControlNames.h"
#include "frontend/GameSettings.h"
#include "gameplay/SessionManager.h"
#include "gameplay/UIManager.h"
#include "platform/app/application.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "scenes/cash_panel_builder.h"
#include "scenes/gameplay_scene.h"
#include "scenes/scenes.h"
#include "tests/scenes/scene_fixture.h"

namespace citybus::test {
namespace {

using frontend::GameSettings;
using platform::GameObject;
using platform::KeyCode;

class PlayerTexts : public SceneTest {
protected:
    PlayerTexts() {
        scenes::RegisterMainMenuScene(engine);
        scenes::RegisterGameplayScene(engine);
        engine.BuildScene("Boot", [](platform::Scene&) {
            scenes::cash::BuildCashBundles();
            GameObject::Create("QXAds")->AddComponent<ads::QXAdsManager>();
        });
    }
    static std::string TextAt(const std::string& path) {
        GameObject* go = GameObject::Find(path);
        auto* t = go ? go->GetComponent<platform::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // The player picks up a device: a key, a pad button, a finger.
    void Use(frontend::ControlNames::Device device) {
        switch (device) {
            case frontend::ControlNames::Device::Keyboard:
                input.SetKey(KeyCode::Slash, true);
                Frames(1);
                input.SetKey(KeyCode::Slash, false);
                break;
            case frontend::ControlNames::Device::Gamepad:
                input.SetGamepadButton(platform::GamepadButton::X, true);
                Frames(1);
                input.SetGamepadButton(platform::GamepadButton::X, false);
                break;
            case frontend::ControlNames::Device::Touch:
                input.TouchDown(0, {2, 2});
                Frames(1);
                input.TouchUp(0, {2, 2});
                break;
        }
        Frames(2);
    }
};

using Device = frontend::ControlNames::Device;

TEST_F(PlayerTexts, TheHelpAndTheTutorialsNameTheControlsOfTheDeviceInUse) {
    // The help's punch line, before and after Punch moves to K.
    const std::string punch = "MainMenu/MainPanel/HelpPanel/Box/Keys/Key5/Key";
    engine.LoadSceneImmediate(scenes::kMainMenuScene);
    Frames(2);
    ASSERT_TRUE(Click("MainMenu/MainPanel/HelpButton"));
    Frames(1);
    EXPECT_EQ(TextAt(punch), "F");
    EXPECT_EQ(TextAt("MainMenu/MainPanel/HelpPanel/Box/Keys/Key5/Action"), "punch");
    ASSERT_TRUE(Click("MainMenu/MainPanel/HelpPanel/Box/CloseButton"));
    ASSERT_EQ(GameSettings::Bind(GameSettings::Action::Punch, KeyCode::K).outcome, GameSettings::BindOutcome::Bound);
    ASSERT_TRUE(Click("MainMenu/MainPanel/HelpButton"));
    Frames(1);
    EXPECT_EQ(TextAt(punch), "K");
    Use(Device::Gamepad);
    EXPECT_EQ(TextAt(punch), "B");
    EXPECT_EQ(TextAt("MainMenu/MainPanel/HelpPanel/Box/MenuKeys/Key1/Key"), "A") << "the pad presses with A";
    Use(Device::Touch);
    EXPECT_EQ(TextAt(punch), "PUNCH");
    Use(Device::Keyboard);
    EXPECT_EQ(TextAt(punch), "K");

    // Level 1's driving lesson and level 4's punch lesson, from their files.
    struct Case {
        int level;
        Device device;
        const char* says;
    };
    const Case cases[] = {
        {1, Device::Keyboard, "Hold W to drive and steer with A and D."},
        {1, Device::Gamepad, "Hold RT to drive and steer with stick \xE2\x86\x90 and stick \xE2\x86\x92."},
        {1, Device::Touch, "Hold GO to drive and steer with < and >."},
        {4, Device::Keyboard, "press K to punch"},
        {4, Device::Gamepad, "press B to punch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ": " + c.says);
        const bool loaded = platform::SceneManager::GetActiveScene().name() == scenes::kGameplayScene;
        if (!loaded || gameplay::SessionManager::CurrentLevel != c.level) {
            gameplay::SessionManager::CurrentLevel = c.level;
            engine.LoadSceneImmediate(scenes::kGameplayScene);
            Frames(2);
        }
        Use(c.device);
        const std::string level = "Level_" + std::string(c.level < 10 ? "0" : "") + std::to_string(c.level);
        EXPECT_NE(TextAt("HUD/Tutorials/" + level + "/TutorialText").find(c.says), std::string::npos)
            << TextAt("HUD/Tutorials/" + level + "/TutorialText");
    }
}

// Every tutorial of the game, read by a keyboard player, names keys: no
// on-screen button and no touch gesture, and no token that names nothing.
TEST_F(PlayerTexts, NoTutorialSpeaksOfTheScreensButtonsToAKeyboardPlayer) {
    const std::regex phone(R"((^|[^A-Za-z])(GO|PUNCH|HIT|CATCH|JUMP|HOLD|CAM|[Tt]ap|<|>)([^A-Za-z]|$))");
    int tutorials = 0;
    for (const scenes::LevelDef& def : scenes::GameplayLevels()) {
        if (!def.Tutorial) continue;
        ++tutorials;
        SCOPED_TRACE(def.file);
        EXPECT_TRUE(frontend::ControlNames::UnknownTokens(*def.Tutorial).empty());
        const std::string read = frontend::ControlNames::Fill(*def.Tutorial, Device::Keyboard);
        EXPECT_FALSE(std::regex_search(read, phone)) << read;
    }
    EXPECT_GT(tutorials, 0);
}

// A level a video unlocked is confirmed, and its tile reads as every open
// one: PLAY, and its reward in the open tiles' dark gold.
TEST_F(PlayerTexts, AVideoUnlockSaysSoAndTheNewTileReadsAsAnOpenOne) {
    const std::string list = "MainMenu/LevelSelection/";
    const std::string tiles = list + "leftPanel/LevelsGrid/";
    engine.LoadSceneImmediate(scenes::kMainMenuScene);
    Frames(2);
    ASSERT_TRUE(Click("MainMenu/MainPanel/PlayButton"));
    ASSERT_TRUE(Click(list + "leftPanel/MoreButton"));
    ASSERT_TRUE(Click(list + "RightPanel/UnlockButton"));
    ads::QXAdsManager* ads = ads::QXAdsManager::Instance();
    ASSERT_TRUE(ads && ads->tmpOnRewardedComplete);
    ads->tmpOnRewardedComplete("incentivized_result_complete", "QX_rewardedReceiveReward");
    Frames(1);
    EXPECT_EQ(TextAt(list + "UnlockedPanel/Box/Text"), "LEVEL 2 IS UNLOCKED");
    ASSERT_TRUE(Click(list + "UnlockedPanel/Box/OkButton"));
    Frames(1);
    EXPECT_FALSE(GameObject::Find(list + "UnlockedPanel"));
    EXPECT_TRUE(GameObject::Find(list + "leftPanel")) << "back on the strip";
    EXPECT_EQ(TextAt(tiles + "Level02/State"), "PLAY");
    auto colour = [&](const char* tile) {
        return GameObject::Find(tiles + tile + "/Reward")->GetComponent<platform::Text>()->color;
    };
    EXPECT_EQ(colour("Level02"), colour("Level01"));
    EXPECT_NE(colour("Level02"), colour("Level03"));
}

}  // namespace
}  // namespace citybus::test
