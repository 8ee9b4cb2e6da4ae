#pragma once
// The keyboard as a second pair of hands on the HUD's controls: each key
// presses the on-screen button of its operation, so a key does exactly
// what the button does and only while the button is shown.
//   W/Up accelerate, S/Down reverse, A/Left and D/Right steer, Space
//   handbrake, Left Shift shift (all held); E get in or out, F punch,
//   G catch or throw, H hold, J jump, C next camera view, Escape pause or
//   resume. A game controller does the same: right trigger (or pad up)
//   accelerates, left trigger (or pad down) reverses, the left stick or pad
//   steers, X handbrake, right shoulder shift, Y get in or out, B punch,
//   A jump, left shoulder catch or throw, Back camera, Start pause.
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace gameplay {

class GameControlKeys : public platform::Behaviour {
public:
    platform::Ref<platform::Button> accelerate, reverse, steerLeft, steerRight, handBrake, shift;
    platform::Ref<platform::Button> getIn, getOut, punch, catchThrow, hold, jump, cameraSwitch;
    platform::Ref<platform::Button> pause, resume;

    void Update() override;

private:
    bool held_[6] = {};  // accelerate, reverse, left, right, handbrake, shift
};

}  // namespace gameplay
