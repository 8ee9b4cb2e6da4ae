#pragma once
// An AI vehicle's reaction to the player's hit zone (a trigger tagged
// "hit"): every strike throws the vehicle aside and shows its hit effect
// (child 4); the first counted strike adds one bike, car or bus hit, and the
// vehicle never counts again. A strike disarms it for 1.5 seconds.
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"

namespace gameplay {

class AIVehicleHit : public platform::Behaviour {
public:
    /// Velocity change along the player character's forward (m/s per unit)
    /// and spin about its right axis (rad/s per unit) of every strike.
    static constexpr float kPush = 100;
    static constexpr float kSpin = 100;
    /// Seconds (scaled) before a struck vehicle registers hits again.
    static constexpr float kRearmSeconds = 1.5f;

    /// Ready to register a hit.
    bool hitonce = true;
    /// Already counted; never counts again.
    bool AlreadyHitted = false;

    void OnTriggerEnter(platform::Collider* other) override;

private:
    platform::Routine Rearm();
};

}  // namespace gameplay
