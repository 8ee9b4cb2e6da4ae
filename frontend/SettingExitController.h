#pragma once
// Settings panel of the main menu: the music and effects switches, the
// privacy page and the exit confirmation. Operations are bound to buttons.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/image/texture.h"

namespace frontend {

class SettingExitController : public platform::Behaviour {
public:
    // Scene references.
    platform::Ref<platform::GameObject> settingPanel;
    platform::Ref<platform::GameObject> exitPanel;
    /// Switch buttons; their Image shows the state through its override
    /// sprite, so the base sprite shows while a switch starts muted.
    platform::Ref<platform::GameObject> musicImg;
    platform::Ref<platform::GameObject> soundImg;
    std::shared_ptr<platform::Sprite> musicOn, musicOff;
    std::shared_ptr<platform::Sprite> soundOn, soundOff;
    /// Address of the privacy policy page.
    std::string PrivacyLink;

    void Start() override;

    void openSettings();
    void closeSettings();
    /// Flips "Music"; switching on always starts the main-menu loop.
    void musicBtnClick();
    /// Flips "sound"; the click of this press is heard only when effects end up on.
    void soundBtnClick();
    void OpenPrivacy();
    void openExit();
    void exitOk();
    void exitCancel();

private:
    void ShowSwitch(const platform::Ref<platform::GameObject>& button, const char* field,
                    const std::shared_ptr<platform::Sprite>& sprite);
    void SetPanel(const platform::Ref<platform::GameObject>& panel, const char* field, bool active);
    /// Flips the mute setting `key` and shows its switch's picture; true
    /// when the sound it mutes is now on.
    bool FlipMute(const char* key, const platform::Ref<platform::GameObject>& button, const char* field,
                  const std::shared_ptr<platform::Sprite>& on, const std::shared_ptr<platform::Sprite>& off);
};

}  // namespace frontend
