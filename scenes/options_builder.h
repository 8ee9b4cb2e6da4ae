#pragma once
// The settings page of the main menu and its key bindings page. Paths
// scripts use (each row's buttons sit under the row):
//   MainMenu/SettingPanel/Box/{MusicButton,SoundButton,PrivacyButton,CloseButton,KeysButton}
//   MainMenu/SettingPanel/Box/{MasterRow,MusicRow,EffectsRow}/{Down,Up,Value}
//   MainMenu/SettingPanel/Box/WindowRow/Value, MainMenu/SettingPanel/Box/SizeRow/{Down,Up,Value}
//   MainMenu/SettingPanel/Box/{ControlsRow,SteeringRow}/Value, .../Box/CameraRow/{Down,Up,Value}
//   MainMenu/SettingPanel/Box/KeyBindings/<ACTION>Row/Key, .../KeyBindings/{ResetButton,BackButton,Message}
#include "frontend/SettingExitController.h"
#include "platform/core/game_object.h"

namespace scenes::options {

/// Builds the page under `canvas` and hands its widgets to `settings`.
void BuildOptions(platform::GameObject* canvas, frontend::SettingExitController* settings);

}  // namespace scenes::options
