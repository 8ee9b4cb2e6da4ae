#pragma once
// The HUD of the gameplay scene: its canvas with the in-play panel, the
// dialogs and the on-screen controls (BuildHud); the displays on the
// in-play panel: the speedometer, the kill counter, the minimap, the
// guidance marker; and the closing screen after the last level. Paths
// scripts use:
//   HUD/GamePlayPanel/{PauseButton,TaskRows,ParkingBar}, HUD/ControllerUI/<control>
//   HUD/{ObjectivePanel,PausePanel,LevelCompletePanel,LevelFailedPanel}/<button>
//   HUD/GamePlayPanel/{Speedometer,KillCounter,Minimap,GuidanceMarker}
//   HUD/LevelCompletePanel/FinishButton, HUD/ClosingPanel/Box/ContinueButton
#include <glm/glm.hpp>

#include "gameplay/GameControl.h"
#include "gameplay/GameControlKeys.h"
#include "gameplay/HudControls.h"
#include "gameplay/UIManager.h"
#include "platform/core/game_object.h"
#include "platform/ui/navigation.h"
#include "platform/vehicles/road_network.h"
#include "platform/vehicles/vehicle_entry.h"

namespace scenes::hud {

/// What the rest of the scene wires to the HUD.
struct Hud {
    platform::GameObject* root = nullptr;
    gameplay::UIManager* ui = nullptr;
    platform::Text* pauseText = nullptr;
    platform::Button* punch = nullptr;
    platform::Button* hitcar = nullptr;
    platform::Button* catchnthrow = nullptr;
    platform::Button* jump = nullptr;
    platform::GameObject* parkingBar = nullptr;
    platform::GameObject* play = nullptr;
    gameplay::HudControls* controls = nullptr;
    platform::GameObject* userPortrait = nullptr;
    platform::GameObject* bossPortrait = nullptr;
    platform::GameObject* tutorials = nullptr;
    gameplay::GameControlKeys* keys = nullptr;
    platform::NavigationScreen* completeScreen = nullptr;
};

/// The "HUD" canvas with its UIManager, its panels and the controls bound
/// to `control`.
Hud BuildHud(gameplay::GameControl* control);

/// Adds the displays to the in-play panel `play`. The map shows
/// worldMin..worldMax (x, z metres) of `network`.
void BuildDisplays(platform::GameObject* play, const platform::vehicles::RoadNetwork& network, glm::vec2 worldMin,
                   glm::vec2 worldMax, platform::Transform* player, platform::vehicles::VehicleEntry* entry);

/// The closing screen under `root`, and FINISH beside NEXT on `complete`.
void BuildClosingScreen(platform::GameObject* root, platform::GameObject* complete, gameplay::UIManager* ui);

}  // namespace scenes::hud
