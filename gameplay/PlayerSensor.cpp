#include "gameplay/PlayerSensor.h"

namespace gameplay {

void PlayerSensor::FixedUpdate() {
    if (platform::Transform* p = player.Get()) transform()->SetPosition(p->position() + offset);
}

}  // namespace gameplay
