/*
 * Turns touch drags into camera tilt and turn. Start takes the camera's present angles as the
 * base, and FixedUpdate adds to them in proportion to the gap between the touch's recorded start
 * and its current position.
 */
#include "gameplay/CamSwiper.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace gameplay {

void CamSwiper::Start() {
    if (!Cam) return;
    origin = Cam->eulerAngles();
    rotX = origin.x;
    RotY = origin.y;
}

void CamSwiper::FixedUpdate() {
    const float d = platform::Time::deltaTime();
    for (int i = 0; i < platform::Input::touchCount(); ++i) {
        const platform::Touch touch = platform::Input::GetTouch(i);
        switch (touch.phase) {
            case platform::TouchPhase::Began: initTouch = touch; break;
            case platform::TouchPhase::Moved: {
                if (!initTouch) break;
                // The start point is not moved along, so the gap acts as a speed. With speed 0.5,
                // dir -1 and a step of 0.02 s, a finger at a y 100 above its start lowers rotX by
                // 1 degree per step.
                rotX -= (initTouch->position.y - touch.position.y) * d * speed * dir;
                RotY += (initTouch->position.x - touch.position.x) * d * speed * dir;
                rotX = std::clamp(rotX, kMinTilt, kMaxTilt);
                if (Cam) Cam->SetEulerAngles({rotX, RotY, 0});
                break;
            }
            case platform::TouchPhase::Ended: initTouch.reset(); break;
            default: break;
        }
    }
}

}  // namespace gameplay
