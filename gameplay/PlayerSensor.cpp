#include "gameplay/PlayerSensor.h"

#include "platform/core/game_object.h"
#include "platform/vehicles/vehicle.h"

namespace gameplay {

void PlayerSensor::FixedUpdate() {
    platform::Transform* p = player.Get();
    if (!p) return;
    // Seated, the player's transform is a child of the vehicle.
    platform::Transform* parent = p->parent();
    if (auto* vehicle = parent ? parent->gameObject()->GetComponent<platform::vehicles::Vehicle>() : nullptr)
        transform()->SetPosition(vehicle->transform()->TransformPoint(vehicle->desc.chassisCenter));
    else
        transform()->SetPosition(p->position() + offset);
}

}  // namespace gameplay
