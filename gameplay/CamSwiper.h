#pragma once
// Turns a camera by dragging a finger: the further the finger is from where
// the touch began, the faster the camera turns. The tilt stays within -100
// to 85 degrees.
#include <optional>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"

namespace gameplay {

class CamSwiper : public platform::Behaviour {
public:
    /// The touch being followed, from its start; empty between touches.
    std::optional<platform::Touch> initTouch;
    /// Degrees about the horizontal (tilt) and vertical (turn) axes.
    float rotX = 0;
    float RotY = 0;
    /// Euler angles of `Cam` before the first frame, degrees.
    glm::vec3 origin{0};
    platform::Ref<platform::Transform> Cam;
    float speed = 0.5f;
    float dir = -1;

    static constexpr float kMinTilt = -100;
    static constexpr float kMaxTilt = 85;

    void Start() override;
    void FixedUpdate() override;
};

}  // namespace gameplay
