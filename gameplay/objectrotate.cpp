/*
 * Turns its object a fixed step each Update, so the spin follows the frame rate, and sets time
 * scale 1.
 */
#include "gameplay/objectrotate.h"

#include "platform/core/engine.h"
#include "platform/core/transform.h"

namespace gameplay {

void objectrotate::OnEnable() { platform::Time::SetTimeScale(1); }
void objectrotate::Start() { platform::Time::SetTimeScale(1); }
void objectrotate::Update() { transform()->Rotate(glm::vec3(0, 1, 0), speed, platform::Space::Self); }

}  // namespace gameplay
