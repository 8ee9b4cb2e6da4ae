#include "scenes/scenes.h"

namespace scenes {

void RegisterScenes(platform::Engine& engine) {
    RegisterSplashScene(engine);
    RegisterMainMenuScene(engine);
    RegisterGameplayScene(engine);
}

}  // namespace scenes
