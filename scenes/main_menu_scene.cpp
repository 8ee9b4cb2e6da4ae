#include "platform/core/engine.h"
#include "scenes/scenes.h"

namespace scenes {

void RegisterMainMenuScene(platform::Engine& engine) {
    engine.RegisterScene(kMainMenuScene, [](platform::Scene&) {});
}

}  // namespace scenes
