#pragma once
// The three scenes of the game, built in code.
#include <string>

namespace platform {
class Engine;
}

namespace scenes {

inline constexpr const char* kSplashScene = "Splash";
inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kGameplayScene = "Gameplay";

/// Registers every scene's builder with `engine`.
void RegisterScenes(platform::Engine& engine);

/// Loads the first scene of a run: the splash (with the maker's persistent
/// root), then, when `level` is 0..19, straight on to the gameplay scene at
/// that level.
void BootFirstScene(platform::Engine& engine, int level = -1);

// One builder per scene, each in its own file.
void RegisterSplashScene(platform::Engine& engine);
void RegisterMainMenuScene(platform::Engine& engine);
void RegisterGameplayScene(platform::Engine& engine);

}  // namespace scenes
