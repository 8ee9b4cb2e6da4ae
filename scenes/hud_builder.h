#pragma once
// The HUD's displays beyond its panels: the speedometer, the kill
// counter, the minimap, the guidance marker, and the closing screen after
// the last level. Paths scripts use:
//   HUD/GamePlayPanel/{Speedometer,KillCounter,Minimap,GuidanceMarker}
//   HUD/LevelCompletePanel/FinishButton, HUD/ClosingPanel/Box/ContinueButton
#include <glm/glm.hpp>

#include "gameplay/UIManager.h"
#include "platform/core/game_object.h"
#include "platform/vehicles/road_network.h"
#include "platform/vehicles/vehicle_entry.h"

namespace scenes::hud {

/// Adds the displays to the in-play panel `play`. The map shows
/// worldMin..worldMax (x, z metres) of `network`.
void BuildDisplays(platform::GameObject* play, const platform::vehicles::RoadNetwork& network, glm::vec2 worldMin,
                   glm::vec2 worldMax, platform::Transform* player, platform::vehicles::VehicleEntry* entry);

/// The closing screen under `root`, and FINISH beside NEXT on `complete`.
void BuildClosingScreen(platform::GameObject* root, platform::GameObject* complete, gameplay::UIManager* ui);

}  // namespace scenes::hud
