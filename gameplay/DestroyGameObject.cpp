#include "gameplay/DestroyGameObject.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace gameplay {
namespace {

constexpr float kGraceSeconds = 4;

// Shared by every traffic object: looking the manager up once per object
// would walk the scene for each spawn.
platform::Ref<platform::vehicles::TrafficManager>& SceneTraffic() {
    static platform::Ref<platform::vehicles::TrafficManager> traffic;
    if (!traffic) traffic = platform::FindObjectOfType<platform::vehicles::TrafficManager>();
    return traffic;
}

}  // namespace

void DestroyGameObject::Start() {
    if (!traffic) traffic = SceneTraffic();
    StartCoroutine(WaitBeforeClearing());
}

platform::Routine DestroyGameObject::WaitBeforeClearing() {
    co_await platform::WaitForSeconds{kGraceSeconds};
    WaitonStart = true;
}

void DestroyGameObject::Update() {
    if (!WaitonStart || removed_) return;
    platform::vehicles::TrafficManager* manager = traffic.Get();
    platform::Transform* player = manager ? manager->player.Get() : nullptr;
    if (!player) return;
    if (glm::distance(transform()->position(), player->position()) <= clearDistance) return;
    if (myBody && myBody->isVisible()) return;
    removed_ = true;
    if (myRoot) platform::Object::Destroy(myRoot.Get());
    // The traffic manager has already counted off someone knocked down.
    const auto* pedestrian = myRoot ? myRoot->GetComponent<platform::vehicles::Pedestrian>() : nullptr;
    if (human && !(pedestrian && pedestrian->knockedDown()))
        manager->livePedestrians = std::max(0, manager->livePedestrians - 1);
    if (vehicle) manager->liveVehicles = std::max(0, manager->liveVehicles - 1);
}

}  // namespace gameplay
