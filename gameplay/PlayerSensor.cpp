/*
 * Remembers the player's parent and the Vehicle on it, looks both up again when the parent changes
 * or that vehicle is being destroyed, and places its own transform from the result.
 */
#include "gameplay/PlayerSensor.h"

#include "platform/core/game_object.h"
#include "platform/vehicles/vehicle.h"

namespace gameplay {

void PlayerSensor::FixedUpdate() {
    platform::Transform* p = player.Get();
    if (!p) return;
    // Seated, the player's transform is a child of the vehicle.
    platform::Transform* parent = p->parent();
    if (parent != seat_.Get() || (vehicle_.Get() && vehicle_->IsDestroyRequested())) {
        seat_ = parent;
        vehicle_ = parent ? parent->gameObject()->GetComponent<platform::vehicles::Vehicle>() : nullptr;
    }
    // A parent without a Vehicle counts as on foot.
    if (platform::vehicles::Vehicle* vehicle = vehicle_.Get())
        transform()->SetPosition(vehicle->transform()->TransformPoint(vehicle->desc.chassisCenter));
    else
        transform()->SetPosition(p->position() + offset);
}

}  // namespace gameplay
