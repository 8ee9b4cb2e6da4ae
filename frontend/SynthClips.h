#pragma once
// The game's sounds, made in code: two seamless music loops and the six
// effects of the sound manager, 22050 Hz mono 16-bit.
#include <memory>

#include "platform/audio/audio.h"

namespace frontend {

class GTSoundManager;
class SoundController;

struct SynthClips {
    static constexpr int kSampleRate = 22050;

    std::shared_ptr<platform::AudioClip> MMMusic;         // main-menu loop, 8 s
    std::shared_ptr<platform::AudioClip> GPMusic;         // gameplay loop, about 6.9 s
    std::shared_ptr<platform::AudioClip> BTNClickSFX;     // short blip
    std::shared_ptr<platform::AudioClip> GameOverSFX;     // falling phrase
    std::shared_ptr<platform::AudioClip> GameCmpltSFX;    // rising arpeggio
    std::shared_ptr<platform::AudioClip> ScreamSoundSFX;  // wavering shriek
    std::shared_ptr<platform::AudioClip> TypingSoundSFX;  // key tick
    std::shared_ptr<platform::AudioClip> PurchaseSFX;     // coin chime

    /// Synthesises every clip (a few milliseconds). The clips are shared:
    /// a scene builder makes them once and hands them to its components.
    static SynthClips Make();

    /// Sets every clip field of `manager`.
    void AssignTo(GTSoundManager& manager) const;
    /// Sets every clip field of `controller`: the two loops, the click for
    /// both buttons, the completion arpeggio for success.
    void AssignTo(SoundController& controller) const;
};

}  // namespace frontend
