#pragma once
// A smaller set of sound operations for scene controls, independent of
// GTSoundManager. Its switches read the other way round: "Music" (default 1)
// equal to 1 plays, and effects follow "Sound" (capital S, default 1), which
// nothing writes.
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace frontend {

class SoundController : public platform::Behaviour {
public:
    // Clips, set by the scene.
    std::shared_ptr<platform::AudioClip> bgMainMenu, bgGameplay;
    std::shared_ptr<platform::AudioClip> normalBtn, playBtn, success;
    /// Background source; set by the scene.
    platform::Ref<platform::AudioSource> audioSourceBG;
    /// Source of the play-button and success effects; set by the scene.
    platform::Ref<platform::AudioSource> audioSourceSuccess;
    /// Source of the normal button effect: this object's own AudioSource.
    platform::Ref<platform::AudioSource> audioSource;

    /// Survives loads; a copy arriving with a later load removes itself.
    void Start() override;

    void pauseBGSound();
    void resumeBGSound();
    /// `volume` 0..1.
    void setBGSound(float volume);
    void playBGMainMenu();
    void playBGGamePlay();
    void normalBtnSound();
    void playBtnSound();
    void successSound();

private:
    // Each return to a scene holding a controller would otherwise add another
    // persistent copy, each playing its own background loop.
    static inline platform::Ref<SoundController> kept_;

    platform::AudioSource* Source(const platform::Ref<platform::AudioSource>& source, const char* field) const;
    void PlayOn(const platform::Ref<platform::AudioSource>& source, const char* field,
                const std::shared_ptr<platform::AudioClip>& clip);
};

}  // namespace frontend
