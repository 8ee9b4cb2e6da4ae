/*
 * Plays background loops and effects through three sources, after checking the stored switches.
 * The play methods test MusicWanted or SoundWanted first, then hand source, field name and clip to
 * PlayOn, which relies on Source to report an unset reference. Pausing and setting the volume skip
 * the switches. Start keeps one controller in kept_ across scene loads.
 */
#include "frontend/SoundController.h"

#include <string>

#include "frontend/Constants.h"
#include "platform/core/debug.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {

// The opposite sense of the sound manager's switch: 1 (and absent) plays.
bool MusicWanted() { return platform::PlayerPrefs::GetInt(Constants::kKEYISMUSICMUTE, 1) == 1; }
// "Sound" with a capital S: not the settings panel's "sound", and never written.
bool SoundWanted() { return platform::PlayerPrefs::GetInt("Sound", 1) == 1; }

}  // namespace

void SoundController::Start() {
    // The test against this lets the kept controller pass if Start runs on it again. A duplicate
    // returns before it can replace kept_ or be marked persistent.
    if (kept_ && kept_.Get() != this) {
        platform::Object::Destroy(gameObject());
        return;
    }
    kept_ = this;
    platform::DontDestroyOnLoad(gameObject());
    // Replaces whatever the scene put in this field; normalBtnSound depends on it having run.
    audioSource = GetComponent<platform::AudioSource>();
}

platform::AudioSource* SoundController::Source(const platform::Ref<platform::AudioSource>& source,
                                               const char* field) const {
    if (!source)
        platform::Debug::LogError("SoundController on '" + gameObject()->name + "': " + field +
                                  " is not set; sound skipped");
    return source.Get();
}

void SoundController::PlayOn(const platform::Ref<platform::AudioSource>& source, const char* field,
                             const std::shared_ptr<platform::AudioClip>& clip) {
    if (platform::AudioSource* s = Source(source, field)) {
        // The clip is set before Play, which starts whatever clip the source holds.
        s->clip = clip;
        s->Play();
    }
}

void SoundController::pauseBGSound() {
    if (auto* s = Source(audioSourceBG, "audioSourceBG")) s->Pause();
}

void SoundController::resumeBGSound() {
    if (!MusicWanted()) return;
    if (auto* s = Source(audioSourceBG, "audioSourceBG")) s->Play();
}

void SoundController::setBGSound(float volume) {
    if (auto* s = Source(audioSourceBG, "audioSourceBG")) s->SetVolume(volume);
}

void SoundController::playBGMainMenu() {
    if (MusicWanted()) PlayOn(audioSourceBG, "audioSourceBG", bgMainMenu);
}

void SoundController::playBGGamePlay() {
    if (MusicWanted()) PlayOn(audioSourceBG, "audioSourceBG", bgGameplay);
}

void SoundController::normalBtnSound() {
    if (SoundWanted()) PlayOn(audioSource, "audioSource", normalBtn);
}

// Shares its source with successSound, so whichever is called later replaces the other's clip.
void SoundController::playBtnSound() {
    if (SoundWanted()) PlayOn(audioSourceSuccess, "audioSourceSuccess", playBtn);
}

void SoundController::successSound() {
    if (SoundWanted()) PlayOn(audioSourceSuccess, "audioSourceSuccess", success);
}

}  // namespace frontend
