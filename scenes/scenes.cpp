/*
 * Registers the scene builders and boots a run; registration must come first, because booting
 * loads scenes by name.
 */
#include "scenes/scenes.h"

#include "gameplay/SessionManager.h"
#include "platform/core/engine.h"

namespace scenes {

void RegisterScenes(platform::Engine& engine) {
    RegisterSplashScene(engine);
    RegisterMainMenuScene(engine);
    RegisterGameplayScene(engine);
}

void BootFirstScene(platform::Engine& engine, int level) {
    engine.LoadSceneImmediate(kSplashScene);
    // The default level of -1 fails this test and leaves the run on the splash.
    if (level >= 0 && level <= gameplay::SessionManager::TotalLevels) {
        gameplay::SessionManager::CurrentLevel = level;
        engine.LoadSceneImmediate(kGameplayScene);
    }
}

}  // namespace scenes
