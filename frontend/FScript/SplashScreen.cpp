/*
 * Waits changeAfter seconds in a coroutine begun at Start, so frames keep running, then loads
 * nextScene.
 */
#include "frontend/FScript/SplashScreen.h"

#include "platform/core/scene.h"

namespace frontend::FScript {

void SplashScreen::Start() { StartCoroutine(ChangeScene()); }

platform::Routine SplashScreen::ChangeScene() {
    co_await platform::WaitForSeconds{changeAfter};
    platform::SceneManager::LoadScene(nextScene);
}

}  // namespace frontend::FScript
