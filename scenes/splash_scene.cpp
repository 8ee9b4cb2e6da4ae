#include "platform/core/engine.h"
#include "scenes/scenes.h"

namespace scenes {

// Boot scene: empty until the front end exists.
void RegisterSplashScene(platform::Engine& engine) {
    engine.RegisterScene(kSplashScene, [](platform::Scene&) {});
}

}  // namespace scenes
