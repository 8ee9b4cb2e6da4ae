/*
 * Aims an arrow at the current goal once per late frame: follow the player, decide whether there
 * is a goal, then turn. Level and leg are looked up afresh each time, so a change of leg needs no
 * notice to this class.
 */
#include "gameplay/ArrowLookAt.h"

#include "gameplay/Level.h"
#include "gameplay/SessionManager.h"
#include "platform/core/game_object.h"

namespace gameplay {
namespace {

Level::CarsData* CurrentLeg() {
    Level* level = Level::instance.Get();
    return level ? level->getlevelThings() : nullptr;
}

}  // namespace

void ArrowLookAt::Awake() { instance = this; }

void ArrowLookAt::TurnOnArrow() { gameObject()->SetActive(true); }

void ArrowLookAt::Start() {
    Level::CarsData* leg = CurrentLeg();
    // Only the starting value: nothing in this class advances Target to later checkpoints.
    if (leg && leg->Prntcheckpoints && leg->Prntcheckpoints->childCount() > 0)
        Target = leg->Prntcheckpoints->GetChild(0);
}

platform::Transform* ArrowLookAt::PointedAt() const {
    Level::CarsData* leg = CurrentLeg();
    if (leg && leg->Prntcheckpoints && leg->Prntcheckpoints->gameObject()->activeInHierarchy()) return Target.Get();
    Level* level = Level::instance.Get();
    if (!level || level->CVehicle.empty()) return nullptr;
    const int vehicle = SessionManager::VehicleNo;
    // A null result makes LateUpdate keep the arrow's last heading; it does not hide the arrow.
    if (vehicle < 0 || static_cast<size_t>(vehicle) >= level->CVehicle.size()) return nullptr;
    return level->CVehicle[static_cast<size_t>(vehicle)].Get();
}

// After the player and the vehicles have moved this frame.
void ArrowLookAt::LateUpdate() {
    // Moved first, so the heading below is worked out from this frame's position.
    if (platform::Transform* f = follow.Get()) transform()->SetPosition(f->position() + followOffset);
    Level::CarsData* leg = CurrentLeg();
    const bool routeShown =
        leg && leg->Prntcheckpoints && leg->Prntcheckpoints->gameObject()->activeInHierarchy();
    Level* level = Level::instance.Get();
    if (!routeShown && (!level || level->CVehicle.empty())) {
        gameObject()->SetActive(false);
        return;
    }
    platform::Transform* target = PointedAt();
    if (!target) return;
    // Turn about the vertical only, so the arrow stays level over the road.
    const glm::vec3 self = transform()->position();
    glm::vec3 at = target->position();
    at.y = self.y;
    // A target straight above or below flattens to the arrow's own position, which gives no
    // direction to look in.
    if (glm::length(at - self) > 1e-3f) transform()->LookAt(at);
}

}  // namespace gameplay
