#pragma once
// The panels of the front-end scene, and the back key: every screen of the
// menu is one of these panels, shown by activating it.
#include <initializer_list>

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

/// A panel of the shared content a menu button switches.
enum class MenuPanel { MainMenu, VehicalSelection, LevelSelection };
struct PanelSwitch {
    MenuPanel panel;
    bool active;
};
/// Switches the panels of `shared`, `owner`'s field `field`, in order (each
/// as SetPanelActive, named "<field>.<panel field>"). False, with one error
/// line, when `shared` is not set: nothing switches.
bool SwitchPanels(const platform::Ref<SharedContent>& shared, const platform::Component* owner, const char* field,
                  std::initializer_list<PanelSwitch> switches);

/// Activates or deactivates the panel object of `panel`; a panel the scene
/// did not set is one error line naming `owner` and `field`, and is skipped.
void SetPanelActive(const platform::Component* panel, bool active, const platform::Component* owner, const char* field);
void SetObjectActive(const platform::Ref<platform::GameObject>& object, bool active, const platform::Component* owner,
                     const char* field);
/// The same for one of `owner`'s own buttons or markers: unset, it is one
/// error line and only that control is skipped.
void SetControlActive(const platform::Ref<platform::GameObject>& object, bool active, const platform::Component* owner,
                      const char* field);

}  // namespace frontend
