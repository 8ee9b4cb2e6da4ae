/*
 * Checks how the sound manager routes each named sound to its music or effects source, and how the
 * two mute switches and a second manager affect playback. PlayMusic assigns the clip first and
 * then decides whether to start the source, so the tests compare the clip and the play count
 * separately. The switches are read from the stored preferences at each request, where 1 means
 * muted. The registered manager lives in the persistent scene, and a later copy removes itself.
 */
#include "frontend/GTSoundManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/prefs/player_prefs.h"
#include "tests/frontend/sound_fixture.h"

namespace {

using frontend::GTSoundManager;
using Sound = GTSoundManager::SoundName;
using platform::PlayerPrefs;

class SoundManagerTest : public citybus::test::SoundTest {};

// The play count runs on through the rows: a muted request leaves it alone, and each audible one
// adds 1 even for the loop already playing. The last row is muted and still swaps the clip, while
// the count stays at 3.
TEST_F(SoundManagerTest, MusicLoopIsAssignedEvenWhileMutedAndRestartsWhenRequestedAgain) {
    Manager m = BuildManagerScene();
    struct Case {
        int musicSwitch;
        Sound name;
        std::shared_ptr<platform::AudioClip> clip;
        int playsAfter;
    };
    const std::vector<Case> cases = {
        {1, Sound::GPMusic, Clips().GPMusic, 0},
        {0, Sound::GPMusic, Clips().GPMusic, 1},
        {0, Sound::MMMUSIC, Clips().MMMusic, 2},
        {0, Sound::MMMUSIC, Clips().MMMusic, 3},  // the same loop again starts over
        {1, Sound::GPMusic, Clips().GPMusic, 3},
    };
    for (const auto& c : cases) {
        PlayerPrefs::SetInt("Music", c.musicSwitch);
        m.manager->PlayMusic(c.name);
        EXPECT_EQ(m.music->clip, c.clip);
        EXPECT_TRUE(m.music->loop);
        EXPECT_EQ(m.music->playCount(), c.playsAfter);
        EXPECT_EQ(m.effects->playCount(), 0) << "music never goes to the effects source";
    }
}

TEST_F(SoundManagerTest, EffectsPlayOnceOnTheirSourceAndRespectTheirSwitch) {
    Manager m = BuildManagerScene();
    const std::vector<std::pair<Sound, std::shared_ptr<platform::AudioClip>>> effects = {
        {Sound::BTNClickSFX, Clips().BTNClickSFX},       {Sound::GameOverSFX, Clips().GameOverSFX},
        {Sound::GameCmpltSFX, Clips().GameCmpltSFX},     {Sound::ScreamSoundSFX, Clips().ScreamSoundSFX},
        {Sound::TypingSoundSFX, Clips().TypingSoundSFX}, {Sound::PurchaseSFX, Clips().PurchaseSFX},
    };
    // The muted pass comes first, so the clips are seen to be assigned without a single start; the
    // second pass then adds one play for each effect.
    for (int muted : {1, 0}) {
        PlayerPrefs::SetInt("sound", muted);
        for (const auto& [name, clip] : effects) {
            // Without this pause the typing tick would find the source still busy and not start,
            // which would break the expected count.
            RunSeconds(2);  // let the previous effect end
            const int before = m.effects->playCount();
            m.manager->PlayMusic(name);
            EXPECT_EQ(m.effects->clip, clip) << static_cast<int>(name);
            EXPECT_FALSE(m.effects->loop);
            EXPECT_EQ(m.effects->playCount(), before + (muted ? 0 : 1)) << static_cast<int>(name);
        }
    }
    EXPECT_EQ(m.music->playCount(), 0);
    // 42 matches no named sound, so the source keeps the clip of the last effect in the list.
    m.manager->PlayMusic(static_cast<Sound>(42));
    EXPECT_EQ(m.effects->clip, Clips().PurchaseSFX) << "an unknown name changes nothing";
}

// The effects share one source, so a new effect cuts the current one. The tick is the exception:
// it swaps the clip but starts the source only when idle, which gives the counts 1, 1, 2, 3.
TEST_F(SoundManagerTest, OneEffectAtATimeButTheTypingTickNeverRestartsAPlayingSource) {
    Manager m = BuildManagerScene();
    m.manager->PlayMusic(Sound::GameOverSFX);
    ASSERT_TRUE(m.effects->isPlaying());

    m.manager->PlayMusic(Sound::TypingSoundSFX);
    EXPECT_EQ(m.effects->clip, Clips().TypingSoundSFX);
    EXPECT_EQ(m.effects->playCount(), 1) << "tick assigned, source not started again";

    m.manager->PlayMusic(Sound::BTNClickSFX);
    EXPECT_EQ(m.effects->clip, Clips().BTNClickSFX);
    EXPECT_EQ(m.effects->playCount(), 2) << "a click always cuts what plays";

    // Long enough for the click to end; the assertion below makes sure the tick really meets an
    // idle source.
    RunSeconds(0.5);
    ASSERT_FALSE(m.effects->isPlaying());
    m.manager->PlayMusic(Sound::TypingSoundSFX);
    EXPECT_EQ(m.effects->playCount(), 3) << "an idle source plays the tick";
}

TEST_F(SoundManagerTest, SecondManagerIsDestroyedAndTheFirstKeepsPlaying) {
    Manager first = BuildManagerScene("Splash", "FirstManager");
    ASSERT_EQ(GTSoundManager::instance_.Get(), first.manager);
    first.manager->PlayMusic(Sound::MMMUSIC);

    // A Ref turns false once its object is destroyed, whereas a raw pointer could not be tested
    // after that.
    platform::Ref<GTSoundManager> second;
    engine.BuildScene("MainMenu", [&](platform::Scene&) { second = AddManager("SecondManager").manager; });
    Frames(2);

    EXPECT_FALSE(second) << "the copy removes its object";
    EXPECT_EQ(GTSoundManager::instance_.Get(), first.manager);
    EXPECT_TRUE(first.music->isPlaying());
    EXPECT_EQ(first.music->playCount(), 1) << "no restart, no gap";
    EXPECT_EQ(first.manager->gameObject()->scene(), &engine.persistentScene());
}

// The manager is created without any AudioSource. Two play requests and one stop each log one
// error naming the object, and the calls return normally.
TEST_F(SoundManagerTest, MissingSourcesAreLoggedAndSkipped) {
    GTSoundManager* manager = nullptr;
    engine.BuildScene("Boot", [&](platform::Scene&) {
        manager = platform::GameObject::Create("Bare")->AddComponent<GTSoundManager>();
    });
    Frames(1);
    manager->PlayMusic(Sound::MMMUSIC);
    manager->PlayMusic(Sound::BTNClickSFX);
    manager->StopMusic();
    EXPECT_EQ(log->CountLevel(platform::LogLevel::Error), 3);
    EXPECT_TRUE(log->Contains("'Bare': _audioSource is not set"));
    EXPECT_TRUE(log->Contains("'Bare': no AudioSource for audioSource_Sounds"));
}

}  // namespace
