/*
 * Checks a sound controller that has its own preference keys and its own way of surviving scene
 * loads. Each test builds the controller with three sources, presses its play methods and reads
 * the play counts or playing state of the sources. The first controller moves to the persistent
 * scene, and one built by a later load removes itself, so the pointers of the first build remain
 * the ones to use.
 */
#include "frontend/SoundController.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/prefs/player_prefs.h"
#include "tests/frontend/sound_fixture.h"

namespace {

using frontend::SoundController;
using platform::AudioSource;
using platform::PlayerPrefs;

// Build() returns the controller with the sources it plays through, so a test can tell which
// source a method used. The scene objects own them all.
class SoundControllerTest : public citybus::test::SoundTest {
protected:
    struct Parts {
        SoundController* controller = nullptr;
        AudioSource* own = nullptr;
        AudioSource* bg = nullptr;
        AudioSource* success = nullptr;
    };
    Parts Build(const char* scene) {
        Parts p;
        engine.BuildScene(scene, [&](platform::Scene&) {
            auto* go = platform::GameObject::Create("SoundController");
            // This source sits on the controller's own object and is not assigned to any field
            // below, unlike the background and success sources.
            p.own = go->AddComponent<AudioSource>();
            p.controller = go->AddComponent<SoundController>();
            p.bg = platform::GameObject::Create("BG", go->transform())->AddComponent<AudioSource>();
            p.success = platform::GameObject::Create("Success", go->transform())->AddComponent<AudioSource>();
            p.controller->audioSourceBG = p.bg;
            p.controller->audioSourceSuccess = p.success;
            Clips().AssignTo(*p.controller);
        });
        // Runs a frame so that the controller is awake and started before a test calls it.
        Frames(1);
        return p;
    }
};

// Its switches read the other way round from the sound manager's: "Music" 1
// plays (absent counts as 1), and effects follow "Sound", not "sound".
TEST_F(SoundControllerTest, SwitchesUseTheirOwnSenseAndKey) {
    Parts p = Build("MainMenu");
    struct Case {
        const char* key;
        int value;  // -1: absent
        std::function<void()> play;
        AudioSource* source;
        bool plays;
    };
    // The source column matters as well: normalBtnSound() plays on the controller's own source,
    // but playBtnSound() uses the success source. The last row stores 1 under the lower-case key,
    // which means off to the sound manager, and the effect still plays.
    const std::vector<Case> cases = {
        {"Music", -1, [&] { p.controller->playBGMainMenu(); }, p.bg, true},
        {"Music", 0, [&] { p.controller->playBGGamePlay(); }, p.bg, false},
        {"Music", 1, [&] { p.controller->playBGGamePlay(); }, p.bg, true},
        {"Sound", -1, [&] { p.controller->normalBtnSound(); }, p.own, true},
        {"Sound", 0, [&] { p.controller->successSound(); }, p.success, false},
        {"sound", 1, [&] { p.controller->playBtnSound(); }, p.success, true},
    };
    for (const auto& c : cases) {
        PlayerPrefs::DeleteAll();
        if (c.value >= 0) PlayerPrefs::SetInt(c.key, c.value);
        // Several rows share a source and its count keeps growing, so only the difference made by
        // this call is compared.
        const int before = c.source->playCount();
        c.play();
        EXPECT_EQ(c.source->playCount() - before, c.plays ? 1 : 0) << c.key << "=" << c.value;
    }
    EXPECT_FALSE(p.bg->loop) << "looping is the scene's choice";
}

TEST_F(SoundControllerTest, PersistsAndACopyFromALaterLoadRemovesItself) {
    Parts first = Build("MainMenu");
    Build("MainMenu");
    // Gives the duplicate one more frame to be gone before the objects are counted.
    Frames(1);
    EXPECT_EQ(platform::FindObjectsOfType<SoundController>().size(), 1u);
    EXPECT_EQ(first.controller->gameObject()->scene(), &engine.persistentScene());
    first.controller->playBGMainMenu();
    // Pausing has to leave the source able to continue, so resuming makes it play again without
    // another play call.
    first.controller->pauseBGSound();
    EXPECT_FALSE(first.bg->isPlaying());
    first.controller->resumeBGSound();
    EXPECT_TRUE(first.bg->isPlaying());
}

}  // namespace
