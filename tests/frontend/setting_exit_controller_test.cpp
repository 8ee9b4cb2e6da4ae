/*
 * Drives the settings and exit controller through its button methods and checks the stored
 * switches, the button images, the two audio sources and the panels. In the preferences "Music"
 * and "sound", 1 means off, while 0 or an absent key means on. A press flips the stored value,
 * changes the image and acts on the sound manager if there is one. BuildMenu() must come after a
 * test has stored its keys, because the controller reads them when it starts. The sprites are told
 * apart by identity, since they are all blank.
 */
#include "frontend/SettingExitController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "frontend/GTSoundManager.h"
#include "platform/app/application.h"
#include "platform/image/texture.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/ui.h"
#include "tests/frontend/sound_fixture.h"

namespace {

using frontend::GTSoundManager;
using frontend::SettingExitController;
using platform::PlayerPrefs;

// Each call makes a new object, so comparing the shared pointers tells which sprite a button shows
// even though the textures have the same size.
std::shared_ptr<platform::Sprite> MakeSprite() { return platform::Sprite::Create(std::make_shared<platform::Texture2D>(2, 2)); }

// Holds the menu's parts as plain pointers into the current scene. BuildMenu() refreshes the
// settings and image pointers each time, while the sound pointers stay those of the manager that
// was built first.
class SettingsTest : public citybus::test::SoundTest {
protected:
    SettingsTest() {
        platform::Settings headless;
        headless.headless = true;
        platform::Application::Configure(headless);
    }

    // The main menu: the settings controller with its panels and switches.
    // The sound manager is built with the first menu (it then survives
    // loads) unless a test leaves it out.
    void BuildMenu(bool withManager = true) {
        engine.BuildScene("MainMenu", [&](platform::Scene&) {
            // A surviving manager is reused. Its sources are still valid, so the sound member must
            // not be overwritten on a later build.
            if (withManager && !GTSoundManager::instance_) sound = AddManager("SoundManager");
            auto* go = platform::GameObject::Create("Settings");
            settings = go->AddComponent<SettingExitController>();
            settings->settingPanel = platform::GameObject::CreateInactive("SettingPanel");
            settings->exitPanel = platform::GameObject::CreateInactive("ExitPanel");
            settings->musicImg = platform::GameObject::Create("MusicBtn");
            musicImage = settings->musicImg->AddComponent<platform::Image>();
            // A neutral starting sprite shows whether the controller has set one of its own: if
            // activeSprite() is still base, it has not.
            musicImage->sprite = base;
            settings->soundImg = platform::GameObject::Create("SoundBtn");
            soundImage = settings->soundImg->AddComponent<platform::Image>();
            soundImage->sprite = base;
            settings->musicOn = musicOn;
            settings->musicOff = musicOff;
            settings->soundOn = soundOn;
            settings->soundOff = soundOff;
            settings->PrivacyLink = "https://example.org/privacy";
        });
        // The controller needs a frame to start, and only then do the images and the menu loop
        // reflect the stored keys.
        Frames(1);
    }

    std::shared_ptr<platform::Sprite> base = MakeSprite(), musicOn = MakeSprite(), musicOff = MakeSprite(),
                                      soundOn = MakeSprite(), soundOff = MakeSprite();
    Manager sound;
    SettingExitController* settings = nullptr;
    platform::Image* musicImage = nullptr;
    platform::Image* soundImage = nullptr;
};

TEST_F(SettingsTest, StartShowsSwitchesFromTheStoredKeys) {
    struct Case {
        int music, effects;
        bool menuLoop;
        bool musicShowsOn, soundShowsOn;
    };
    // A value of -1 leaves the key absent. A switch that is off at start keeps its base sprite and
    // not the off sprite, which appears only after a press. For {1, 0}, music is off, so no loop
    // plays and its image stays base, while the effects image shows on.
    const Case cases[] = {
        {-1, -1, true, true, true},  // fresh install: keys absent, both on
        {1, 0, false, false, true},
        {0, 1, true, true, false},
    };
    for (const auto& c : cases) {
        PlayerPrefs::DeleteAll();
        // The pointer is null in the first round, before any manager exists. Later the surviving
        // source may still play the previous case's loop, which would hide whether this menu
        // started one.
        if (sound.music) sound.music->Stop();
        if (c.music >= 0) PlayerPrefs::SetInt("Music", c.music);
        if (c.effects >= 0) PlayerPrefs::SetInt("sound", c.effects);
        BuildMenu();
        EXPECT_EQ(musicImage->activeSprite(), c.musicShowsOn ? musicOn : base);
        EXPECT_EQ(soundImage->activeSprite(), c.soundShowsOn ? soundOn : base);
        EXPECT_EQ(sound.music->isPlaying(), c.menuLoop);
        if (c.menuLoop) {
            EXPECT_EQ(sound.music->clip, Clips().MMMusic);
        }
    }
}

TEST_F(SettingsTest, MusicSwitchStopsTheGameplayLoopAndSwitchingOnStartsTheMenuLoop) {
    BuildMenu();
    // Puts the gameplay clip on the source, so the later check for the menu clip proves that
    // switching on selects it instead of resuming what was stopped.
    GTSoundManager::instance_->PlayMusic(GTSoundManager::SoundName::GPMusic);

    settings->musicBtnClick();
    EXPECT_EQ(PlayerPrefs::GetInt("Music"), 1);
    EXPECT_EQ(musicImage->activeSprite(), musicOff);
    EXPECT_FALSE(sound.music->isPlaying());
    EXPECT_EQ(sound.effects->clip, Clips().BTNClickSFX);

    settings->musicBtnClick();
    EXPECT_EQ(PlayerPrefs::GetInt("Music"), 0);
    EXPECT_EQ(musicImage->activeSprite(), musicOn);
    EXPECT_TRUE(sound.music->isPlaying());
    EXPECT_EQ(sound.music->clip, Clips().MMMusic);
    // One click for each press: the music switch does not silence the effects.
    EXPECT_EQ(sound.effects->playCount(), 2);
    EXPECT_EQ(log->Count("MusicbtnClick"), 2);
}

// The click obeys the value the press has just stored: going from 0 to 1 is silent, going from 1
// to 0 is heard. Playing the click before storing the value would reverse both results.
TEST_F(SettingsTest, EffectsSwitchClicksOnlyWhenEffectsEndUpOn) {
    BuildMenu();
    settings->soundBtnClick();  // on -> off: the click of this press is not heard
    EXPECT_EQ(PlayerPrefs::GetInt("sound"), 1);
    EXPECT_EQ(soundImage->activeSprite(), soundOff);
    EXPECT_EQ(sound.effects->playCount(), 0);

    settings->soundBtnClick();  // off -> on: it is
    EXPECT_EQ(PlayerPrefs::GetInt("sound"), 0);
    EXPECT_EQ(soundImage->activeSprite(), soundOn);
    EXPECT_EQ(sound.effects->playCount(), 1);
    EXPECT_TRUE(sound.effects->isPlaying());

    EXPECT_FALSE(PlayerPrefs::HasKey("Sound")) << "the other controller's key is left alone";
    EXPECT_EQ(log->Count("SoundbtnClick"), 2);
}

TEST_F(SettingsTest, SwitchesWorkWithoutASoundManager) {
    BuildMenu(/*withManager=*/false);
    // A manager left alive from elsewhere would make this test pass without covering the case it
    // is for.
    ASSERT_FALSE(GTSoundManager::instance_);
    settings->musicBtnClick();
    settings->soundBtnClick();
    // Both keys were absent, which counts as on, so one press has to store 1 even with nothing to
    // play or stop.
    EXPECT_EQ(PlayerPrefs::GetInt("Music"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("sound"), 1);
    EXPECT_EQ(log->CountLevel(platform::LogLevel::Error), 0);
}

TEST_F(SettingsTest, PanelsPrivacyAndExit) {
    BuildMenu();
    settings->openSettings();
    EXPECT_TRUE(settings->settingPanel->activeSelf());
    EXPECT_EQ(sound.effects->clip, Clips().BTNClickSFX);
    settings->closeSettings();
    EXPECT_FALSE(settings->settingPanel->activeSelf());
    // One click for opening and one for closing; the exit prompt is measured against this same
    // count further down.
    EXPECT_EQ(sound.effects->playCount(), 2);

    settings->OpenPrivacy();
    const auto& opened = platform::Application::openedUrls();
    // Searches the whole list, so addresses opened earlier do not matter.
    EXPECT_NE(std::find(opened.begin(), opened.end(), "https://example.org/privacy"), opened.end());

    settings->openExit();
    EXPECT_TRUE(settings->exitPanel->activeSelf());
    settings->exitCancel();
    EXPECT_FALSE(settings->exitPanel->activeSelf());
    EXPECT_EQ(sound.effects->playCount(), 2) << "the exit prompt makes no click";

    // Opened again because the cancel above closed it; otherwise the check after exitOk() would
    // hold without exitOk() closing anything.
    settings->openExit();
    settings->exitOk();
    EXPECT_FALSE(settings->exitPanel->activeSelf());
    EXPECT_TRUE(platform::Application::quitRequested());
}

}  // namespace
