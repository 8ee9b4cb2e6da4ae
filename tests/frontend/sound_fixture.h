#pragma once
// A headless engine with the preferences on a fresh SQLite file and a
// builder for the sound manager as the boot scene wires it.
#include <string>

#include "frontend/GTSoundManager.h"
#include "frontend/SynthClips.h"
#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/prefs/player_prefs.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace citybus::test {

class SoundTest : public EngineTest {
protected:
    struct Manager {
        frontend::GTSoundManager* manager = nullptr;
        platform::AudioSource* music = nullptr;
        platform::AudioSource* effects = nullptr;
    };

    SoundTest() { platform::PlayerPrefs::Open(dir.Path()); }
    ~SoundTest() override { platform::PlayerPrefs::Close(); }

    static const frontend::SynthClips& Clips() {
        static const frontend::SynthClips clips = frontend::SynthClips::Make();
        return clips;
    }

    /// The effects source sits on the manager's object, the music source on
    /// a child. Call inside a scene build.
    static Manager AddManager(const std::string& name) {
        Manager m;
        auto* root = platform::GameObject::Create(name);
        m.effects = root->AddComponent<platform::AudioSource>();
        m.manager = root->AddComponent<frontend::GTSoundManager>();
        m.music = platform::GameObject::Create("Music", root->transform())->AddComponent<platform::AudioSource>();
        m.manager->_audioSource = m.music;
        Clips().AssignTo(*m.manager);
        return m;
    }

    /// A scene holding one manager, woken and started.
    Manager BuildManagerScene(const std::string& scene = "Boot", const std::string& name = "SoundManager") {
        Manager m;
        engine.BuildScene(scene, [&](platform::Scene&) { m = AddManager(name); });
        Frames(1);
        return m;
    }

    TempDir dir;
};

}  // namespace citybus::test
