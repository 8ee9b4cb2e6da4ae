#pragma once
// Switches the player's punch and hit zones off `time` seconds after they
// are seen on. Each frame a zone is on starts its own timer, so timers from
// an earlier on-period can switch a re-enabled zone off sooner.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/physics/collider.h"

namespace gameplay {

class DisableCOl : public platform::Behaviour {
public:
    std::vector<platform::Ref<platform::SphereCollider>> PunchCOllider;
    /// Seconds (scaled).
    float time = 3;

    void Start() override;
    void Update() override;

private:
    platform::Routine SwitchOff(platform::Ref<platform::SphereCollider> zone, float seconds);
};

}  // namespace gameplay
