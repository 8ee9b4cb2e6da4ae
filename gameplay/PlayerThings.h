#pragma once
// The player's reactions to the zones of a leg, told apart by the tag of the
// zone's collider: checkpoints advance the leg's chain under the guidance
// arrow, the start zone reveals the chain, tutorial zones show their cue,
// and staying in the parking zone for more than `parkingwait` seconds
// finishes the leg (the last leg completes the level). Leaving any zone
// restarts the parking timer.
//
// It sits on the player's sensor, a trigger that goes wherever the player
// is, on foot or seated, so that one object receives every zone.
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"

namespace gameplay {

class PlayerThings : public platform::Behaviour {
public:
    /// Seconds the player must stay in the parking zone.
    float parkingwait = 3;
    /// Seconds spent in the parking zone so far.
    float stytime = 0;
    /// stytime has passed parkingwait: the next stay step finishes the leg.
    bool BusParked = false;

    void FixedUpdate() override;
    void OnTriggerEnter(platform::Collider* other) override;
    void OnTriggerStay(platform::Collider* other) override;
    void OnTriggerExit(platform::Collider* other) override;

private:
    void CheckpointReached();
    void RouteStarted();
    void FinishLeg();
    platform::Routine ShowTouchIndication();
    platform::Routine PlayLegCutscene(platform::Ref<platform::Transform> cutscene, float seconds);
};

}  // namespace gameplay
