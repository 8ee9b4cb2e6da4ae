#pragma once
// Logs the name of whatever collides with its object (a level designer's probe).
#include "platform/core/component.h"
#include "platform/physics/physics.h"

namespace gameplay {

class colliderTest : public platform::Behaviour {
public:
    void OnCollisionEnter(const platform::Collision& collision) override;
};

}  // namespace gameplay
