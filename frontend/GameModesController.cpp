#include "frontend/GameModesController.h"

#include "frontend/MainMenuController.h"
#include "frontend/ManagerCalls.h"
#include "frontend/SharedContent.h"
#include "frontend/VehicalSelectionController.h"
#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"

namespace frontend {
namespace {

void SetSprite(const platform::Ref<platform::Image>& image, const std::shared_ptr<platform::Sprite>& sprite) {
    if (image) image->sprite = sprite;
}

}  // namespace

void GameModesController::Start() {
    // Keeps the pictures the scene starts with, since selectGameMode restores from these copies;
    // it relies on Start having run first.
    if (freeModeImg) freeModeSpriteNormal = freeModeImg->sprite;
    if (chellangeModeImg) chellangeModeSpriteNormal = chellangeModeImg->sprite;
    if (!freeModeImg || !chellangeModeImg)
        platform::Debug::LogError("GameModesController on '" + gameObject()->name +
                                  "': freeModeImg or chellangeModeImg is not set; mode pictures not shown");
}

void GameModesController::selectGameMode(std::int32_t mode) {
    gameplay::SessionManager::CurrentLevel = mode;
    isModeSelected = true;
    // Both pictures go back to normal first, so at most one looks selected: choosing 1 after 0
    // resets the free picture, then marks the other.
    SetSprite(freeModeImg, freeModeSpriteNormal);
    SetSprite(chellangeModeImg, chellangeModeSpriteNormal);
    if (mode == 1) SetSprite(chellangeModeImg, chellangeModeSpriteSelected);
    else if (mode == 0) SetSprite(freeModeImg, freeModeSpriteSelected);
}

void GameModesController::openVehicalSelections() {
    if (!isModeSelected) return;
    if (SwitchPanels(sharedContent, this, "sharedContent", {{MenuPanel::VehicalSelection, true}})) gameObject()->SetActive(false);
}

void GameModesController::openMainMenu() {
    calls::PlayMusic(GTSoundManager::SoundName::BTNClickSFX);
    if (SwitchPanels(sharedContent, this, "sharedContent", {{MenuPanel::MainMenu, true}})) gameObject()->SetActive(false);
}

}  // namespace frontend
