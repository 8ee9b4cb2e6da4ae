#pragma once
// The "Gameplay" scene: the HUD and its panels, the flow controller, the
// guidance arrow, the level manager and every level as an inactive root
// object, built from the level files.
#include <filesystem>
#include <vector>

#include "scenes/level_file.h"

namespace scenes {

/// Number of level files: levels 0 to SessionManager::TotalLevels.
inline constexpr int kLevelCount = 20;

/// Where the level files are read from; assets/levels of the source tree
/// unless set. Setting it drops the parsed levels.
void SetLevelsDirectory(const std::filesystem::path& directory);
const std::filesystem::path& LevelsDirectory();

/// The parsed level files, read once (their diagnostics logged then) and
/// kept for later builds of the scene.
const std::vector<LevelDef>& GameplayLevels();

/// Creates the scene's objects from `levels` into the scene being built;
/// the level at SessionManager::CurrentLevel is the one activated.
void BuildGameplayScene(const std::vector<LevelDef>& levels);

}  // namespace scenes
