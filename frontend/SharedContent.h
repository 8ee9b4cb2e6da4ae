#pragma once
// The panels of the front-end scene, and the back key: every screen of the
// menu is one of these panels, shown by activating it.
#include "gameplay/GameplayUI.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace frontend {

class MainMenuController;
class GameModesController;
class VehicalSelectionController;
class TrackSelectionController;
class LevelSelection;

class SharedContent : public platform::Behaviour {
public:
    // Scene references; each controller sits on its panel's object.
    platform::Ref<MainMenuController> mainMenu;
    platform::Ref<GameModesController> gameModes;          // not used by any operation
    platform::Ref<VehicalSelectionController> vehicalSelection;
    platform::Ref<TrackSelectionController> trackSelection;  // not used by any operation
    platform::Ref<LevelSelection> levelselection;
    gameplay::GameplayUI gameplayUI;                          // not used by any operation
    platform::Ref<platform::Text> coins;                     // not used by any operation
    platform::Ref<platform::GameObject> loadingScreen;
    /// Exit confirmation; its buttons belong to SettingExitController.
    platform::Ref<platform::GameObject> exit;
    bool ClearPrefs = false;  // not used by any operation

    /// Activates the main menu panel.
    void Start() override;
    /// The back key (Escape) opens the exit confirmation, on every panel;
    /// an overlay on top (an ad, a dialog, the cash panel) takes it instead.
    void Update() override;
};

/// Activates or deactivates the panel object of `panel`; a panel the scene
/// did not set is one error line naming `owner` and `field`, and is skipped.
void SetPanelActive(const platform::Component* panel, bool active, const platform::Component* owner, const char* field);
void SetObjectActive(const platform::Ref<platform::GameObject>& object, bool active, const platform::Component* owner,
                     const char* field);

}  // namespace frontend
