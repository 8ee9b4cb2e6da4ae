#include "frontend/GTSoundManager.h"

#include <string>

#include "frontend/Constants.h"
#include "platform/core/debug.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {

// A key that was never stored reads as 0, so music is on by default; the same holds for effects
// below.
bool MusicOn() { return platform::PlayerPrefs::GetInt(Constants::kKEYISMUSICMUTE, 0) == 0; }
bool SoundOn() { return platform::PlayerPrefs::GetInt(Constants::kKEYISSOUNDMUTE, 0) == 0; }

}  // namespace

void GTSoundManager::Awake() {
    if (!instance_) {
        platform::DontDestroyOnLoad(gameObject());
        instance_ = this;
    } else if (instance_->gameObject() != gameObject()) {
        // Reached only when the registered manager sits on another object. A second component on
        // the same object must not get here, as destroying that object would take the registered
        // manager with it.
        platform::Object::Destroy(gameObject());
    }
}

void GTSoundManager::Start() {
    // A source already set by the scene is kept.
    if (!audioSource_Sounds) audioSource_Sounds = GetComponent<platform::AudioSource>();
}

platform::AudioSource* GTSoundManager::MusicSource() {
    if (!_audioSource)
        platform::Debug::LogError("GTSoundManager on '" + gameObject()->name + "': _audioSource is not set; music skipped");
    // Null when unset, after the error above; callers must check before use.
    return _audioSource.Get();
}

platform::AudioSource* GTSoundManager::EffectsSource() {
    // An effect asked for before this manager's first frame still finds its source.
    if (!audioSource_Sounds) audioSource_Sounds = GetComponent<platform::AudioSource>();
    if (!audioSource_Sounds)
        platform::Debug::LogError("GTSoundManager on '" + gameObject()->name +
                                  "': no AudioSource for audioSource_Sounds; effect skipped");
    return audioSource_Sounds.Get();
}

void GTSoundManager::PlayMusic(SoundName name) {
    switch (name) {
        case SoundName::MMMUSIC:
        case SoundName::GPMusic: {
            platform::AudioSource* source = MusicSource();
            if (!source) return;
            source->clip = name == SoundName::MMMUSIC ? MMMusic : GPMusic;
            source->loop = true;
            if (MusicOn()) source->Play();
            return;
        }
        case SoundName::TypingSoundSFX: return PlayEffect(TypingSoundSFX, false);
        case SoundName::BTNClickSFX: return PlayEffect(BTNClickSFX, true);
        case SoundName::GameOverSFX: return PlayEffect(GameOverSFX, true);
        case SoundName::GameCmpltSFX: return PlayEffect(GameCmpltSFX, true);
        case SoundName::ScreamSoundSFX: return PlayEffect(ScreamSoundSFX, true);
        case SoundName::PurchaseSFX: return PlayEffect(PurchaseSFX, true);
    }
}

void GTSoundManager::PlayEffect(const std::shared_ptr<platform::AudioClip>& clip, bool restartWhilePlaying) {
    platform::AudioSource* source = EffectsSource();
    if (!source) return;
    // Read before the clip changes: whether the source plays depends on its clip's length.
    const bool wasPlaying = source->isPlaying();
    source->clip = clip;
    source->loop = false;
    // A tick asked for while the source plays gives false || !true, so Play is skipped; a click
    // passes true and restarts whatever is playing.
    if (SoundOn() && (restartWhilePlaying || !wasPlaying)) source->Play();
}

void GTSoundManager::StopMusic() {
    if (platform::AudioSource* source = MusicSource()) source->Stop();
}

void GTSoundManager::StopSound() {
    if (platform::AudioSource* source = EffectsSource()) source->Stop();
}

}  // namespace frontend
