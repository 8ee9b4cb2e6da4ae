#include "platform/core/engine.h"
#include "scenes/scenes.h"

namespace scenes {

void RegisterGameplayScene(platform::Engine& engine) {
    engine.RegisterScene(kGameplayScene, [](platform::Scene&) {});
}

}  // namespace scenes
