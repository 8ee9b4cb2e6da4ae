#pragma once
// Keeps the player's sensor (the trigger that carries PlayerThings) on the
// player, whether the player walks or rides. On foot it is `offset` above
// the feet; in a vehicle it sits at the middle of the vehicle's chassis,
// well inside it, so that the vehicle rocking on its springs never takes
// the sensor in and out of its own body (any trigger exit restarts the
// parking timer).
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/vehicles/vehicle.h"

namespace gameplay {

class PlayerSensor : public platform::Behaviour {
public:
    platform::Ref<platform::Transform> player;
    /// World metres above the player's origin (the feet), on foot.
    glm::vec3 offset{0, 1, 0};

    /// Before each physics step, so the zones see where the player is now.
    void FixedUpdate() override;

private:
    // The player's parent and the vehicle on it, looked up when the parent changes.
    platform::Ref<platform::Transform> seat_;
    platform::Ref<platform::vehicles::Vehicle> vehicle_;
};

}  // namespace gameplay
