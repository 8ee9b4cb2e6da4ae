#pragma once
// The one persistent sound manager: the two music loops and every short
// effect of the game, by name. The mute switches ("Music", "sound"; 1 =
// muted) are read at every request, so a change applies to the next one.
#include <cstdint>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace frontend {

class GTSoundManager : public platform::Behaviour {
public:
    enum class SoundName : std::int32_t {
        MMMUSIC = 0,
        GPMusic = 1,
        BTNClickSFX = 2,
        GameOverSFX = 3,
        GameCmpltSFX = 4,
        ScreamSoundSFX = 5,
        TypingSoundSFX = 6,
        PurchaseSFX = 7,
    };

    /// The registered manager; empty until the first one wakes. Callers check
    /// it before every request and skip the sound when it is empty.
    static inline platform::Ref<GTSoundManager> instance_;

    /// Music source; set by the scene (may sit on another object).
    platform::Ref<platform::AudioSource> _audioSource;
    /// Effects source; the AudioSource of the manager's own object.
    platform::Ref<platform::AudioSource> audioSource_Sounds;

    // Clips, set by the scene; an unset clip plays nothing.
    std::shared_ptr<platform::AudioClip> MMMusic;
    std::shared_ptr<platform::AudioClip> GPMusic;
    std::shared_ptr<platform::AudioClip> BTNClickSFX;
    std::shared_ptr<platform::AudioClip> GameOverSFX;
    std::shared_ptr<platform::AudioClip> GameCmpltSFX;
    std::shared_ptr<platform::AudioClip> ScreamSoundSFX;
    std::shared_ptr<platform::AudioClip> TypingSoundSFX;
    std::shared_ptr<platform::AudioClip> PurchaseSFX;

    /// Plays music (MMMUSIC, GPMusic: looped on the music source, restarted
    /// from the beginning) or an effect (once on the effects source, cutting
    /// the effect before it; a typing tick never restarts a playing source).
    /// The clip is assigned even while muted.
    void PlayMusic(SoundName name);
    void StopMusic();
    void StopSound();

    /// First manager registers and survives loads; a later one destroys its object.
    void Awake() override;
    void Start() override;

private:
    platform::AudioSource* MusicSource();
    platform::AudioSource* EffectsSource();
    void PlayEffect(const std::shared_ptr<platform::AudioClip>& clip, bool restartWhilePlaying);
};

}  // namespace frontend
