#pragma once
// The keyboard as a second pair of hands on the HUD's controls: each key
// presses the on-screen button of its operation, so a key does exactly
// what the button does and only while the button may be pressed (active,
// and not set aside because it does not apply now; a button merely hidden
// from a keyboard player still takes its key).
//   The player's key bindings (GameSettings; by default W accelerate,
//   S reverse, A and D steer, Space handbrake, Shift shift, all held;
//   E get in or out, F punch, G catch or throw, H hold, J jump, C next
//   camera view), the arrows as fixed second keys for driving, and Escape
//   to pause or resume. A game controller does the same: right trigger (or
//   pad up) accelerates, left trigger (or pad down) reverses, the left stick
//   (turned round by the invert-steering option) or the pad steers, X
//   handbrake, right shoulder shift, Y get in or out, B punch, A jump, left
//   shoulder catch or throw, Back camera, Start pause (the buttons as
//   ControlNames gives them, which the texts name too).
// While a menu screen is open over the game (pause, objective, level end)
// only pause and resume are taken: Enter, A and B belong to the menu then.
// While an overlay holds the keys (an ad, a dialog, the cash panel; see
// UiNavigator::KeysFree) none is taken and the held controls let go.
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
