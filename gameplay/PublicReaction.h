#pragma once
// A pedestrian's reactions to the player: a punch knocks it down and counts
// a kill and a punch, the hold zone picks it up (it vanishes and its figure
// appears in the player's hands), and a vehicle body moving faster than
// 10 m/s runs it over. Kills complete kill levels once every enemy is down.
// A knocked-down pedestrian reacts to nothing more.
#include "platform/core/component.h"
#include "platform/physics/physics.h"

namespace gameplay {

class PublicReaction : public platform::Behaviour {
public:
    /// m/s a vehicle body must exceed (strictly) to run a pedestrian over.
    static constexpr float kRunOverSpeed = 10;

    /// Knocks the pedestrian down: the package's ragdoll knock-down, a death
    /// sound, removal after 10 seconds.
    void DisablePlayer();
    bool knockedDown() const { return down_; }

    void OnTriggerEnter(platform::Collider* other) override;
    void OnCollisionEnter(const platform::Collision& collision) override;

private:
    int Kind() const;
    void Punched();
    void Held(platform::Collider* zone);
    void RunOver();
    bool down_ = false;
};

}  // namespace gameplay
