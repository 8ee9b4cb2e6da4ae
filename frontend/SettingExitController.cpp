/*
 * Drives the settings panel, the exit confirmation and the two mute switches from button presses.
 * The stored mute values are the only state, and 0 or a missing key means audible. FlipMute
 * inverts one and redraws its switch, then the click handler starts or stops sound to match.
 * SetPanel and ShowSwitch log an unset reference and return, so a missing picture does not keep a
 * setting from being stored.
 */
#include "frontend/SettingExitController.h"

#include "ads/QXAdsManager.h"
#include "analytics/QXAnalyticsManager.h"
#include "frontend/Constants.h"
#include "frontend/GTSoundManager.h"
#include "platform/app/application.h"
#include "platform/core/debug.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/ui.h"

namespace frontend {
namespace {

using Sound = GTSoundManager::SoundName;
using platform::PlayerPrefs;

void Play(Sound name) {
    if (GTSoundManager::instance_) GTSoundManager::instance_->PlayMusic(name);
}

}  // namespace

void SettingExitController::Start() {
    if (PlayerPrefs::GetInt(Constants::kKEYISMUSICMUTE, 0) == 0) {
        ShowSwitch(musicImg, "musicImg", musicOn);
        Play(Sound::MMMUSIC);
    }
    if (PlayerPrefs::GetInt(Constants::kKEYISSOUNDMUTE, 0) == 0) ShowSwitch(soundImg, "soundImg", soundOn);
}

void SettingExitController::openSettings() {
    Play(Sound::BTNClickSFX);
    if (auto* events = analytics::QXAnalyticsManager::Instance())
        events->LogEvent(analytics::QXAnalyticsEvent::SettingsBtn);
    // The panel opens below whether or not an ads manager exists, and no result of the ad request
    // is consulted.
    if (auto* adsManager = ads::QXAdsManager::Instance())
        adsManager->ShowInterstitial(ads::PlaceholderName::SettingsBtn);
    SetPanel(settingPanel, "settingPanel", true);
}

void SettingExitController::closeSettings() {
    Play(Sound::BTNClickSFX);
    SetPanel(settingPanel, "settingPanel", false);
}

bool SettingExitController::FlipMute(const char* key, const platform::Ref<platform::GameObject>& button, const char* field,
                                     const std::shared_ptr<platform::Sprite>& on,
                                     const std::shared_ptr<platform::Sprite>& off) {
    // Any non-zero value counts as muted, so a press on a stored 1 returns true and stores 0, and
    // the next press returns false and stores 1.
    const bool nowOn = PlayerPrefs::GetInt(key, 0) != 0;
    ShowSwitch(button, field, nowOn ? on : off);
    PlayerPrefs::SetInt(key, nowOn ? 0 : 1);
    return nowOn;
}

void SettingExitController::musicBtnClick() {
    // The new setting is already stored when Play or StopMusic runs, so code reading it from there
    // sees the state after the press.
    if (FlipMute(Constants::kKEYISMUSICMUTE, musicImg, "musicImg", musicOn, musicOff)) Play(Sound::MMMUSIC);
    else if (GTSoundManager::instance_) GTSoundManager::instance_->StopMusic();
    Play(Sound::BTNClickSFX);
    platform::Debug::Log("MusicbtnClick");
}

void SettingExitController::soundBtnClick() {
    // FlipMute has to stay the left operand: && skips its right side on false, so testing the
    // manager first would leave the setting unflipped whenever there is no manager.
    if (!FlipMute(Constants::kKEYISSOUNDMUTE, soundImg, "soundImg", soundOn, soundOff) && GTSoundManager::instance_)
        GTSoundManager::instance_->StopSound();
    Play(Sound::BTNClickSFX);
    platform::Debug::Log("SoundbtnClick");
}

void SettingExitController::OpenPrivacy() { platform::Application::OpenURL(PrivacyLink); }

void SettingExitController::openExit() { SetPanel(exitPanel, "exitPanel", true); }

void SettingExitController::exitOk() {
    SetPanel(exitPanel, "exitPanel", false);
    platform::Application::Quit();
}

void SettingExitController::exitCancel() { SetPanel(exitPanel, "exitPanel", false); }

void SettingExitController::ShowSwitch(const platform::Ref<platform::GameObject>& button, const char* field,
                                       const std::shared_ptr<platform::Sprite>& sprite) {
    // An unset button and a button without an Image both end up as null here; the error line tells
    // the two apart.
    platform::Image* image = button ? button->GetComponent<platform::Image>() : nullptr;
    if (!image) {
        platform::Debug::LogError("SettingExitController on '" + gameObject()->name + "': " + field +
                                  (button ? " has no Image" : " is not set") + "; switch picture not changed");
        return;
    }
    image->overrideSprite = sprite;
}

void SettingExitController::SetPanel(const platform::Ref<platform::GameObject>& panel, const char* field,
                                     bool active) {
    if (!panel) {
        platform::Debug::LogError("SettingExitController on '" + gameObject()->name + "': " + field + " is not set");
        return;
    }
    panel->SetActive(active);
}

}  // namespace frontend
