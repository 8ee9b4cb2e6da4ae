#pragma once
// Keeps the player's sensor (the trigger that carries PlayerThings) on the
// player, whether the player walks or rides: the character's transform goes
// with the vehicle while seated.
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"

namespace gameplay {

class PlayerSensor : public platform::Behaviour {
public:
    platform::Ref<platform::Transform> player;
    /// World metres above the player's origin (the feet).
    glm::vec3 offset{0, 1, 0};

    /// Before each physics step, so the zones see where the player is now.
    void FixedUpdate() override;
};

}  // namespace gameplay
