#pragma once
// The game-mode panel: free (0) or challenge (1), then on to the vehicles.
#include <cstdint>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/image/texture.h"
#include "platform/ui/ui.h"

namespace frontend {

class SharedContent;

class GameModesController : public platform::Behaviour {
public:
    platform::Ref<SharedContent> sharedContent;
    platform::Ref<platform::Image> freeModeImg;
    platform::Ref<platform::Image> chellangeModeImg;
    std::shared_ptr<platform::Sprite> freeModeSpriteSelected;
    /// Taken from freeModeImg before the first frame.
    std::shared_ptr<platform::Sprite> freeModeSpriteNormal;
    std::shared_ptr<platform::Sprite> chellangeModeSpriteSelected;
    /// Taken from chellangeModeImg before the first frame.
    std::shared_ptr<platform::Sprite> chellangeModeSpriteNormal;
    bool isModeSelected = false;

    void Start() override;

    /// Stores `mode` in SessionManager::CurrentLevel and marks its widget
    /// selected (1 challenge, 0 free; any other value marks none).
    void selectGameMode(std::int32_t mode);
    /// On to the vehicle panel, once a mode was chosen.
    void openVehicalSelections();
    void openMainMenu();
};

}  // namespace frontend
