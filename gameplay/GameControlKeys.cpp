#include "gameplay/GameControlKeys.h"

#include "platform/input/input.h"

namespace gameplay {
namespace {

using platform::Input;
using platform::KeyCode;

// A held control from any of its keys or controller inputs: the button is
// pressed when the first of them goes down and released when the last lets
// go; a control nobody touches leaves the button (and a pointer on it) alone.
void Hold(const platform::Ref<platform::Button>& button, bool now, bool& was) {
    platform::Button* bt = button.Get();
    if (bt && now && !was && !bt->isPressed()) bt->PointerDown();
    if (bt && !now && was) bt->PointerUp();
    was = now;
}

bool Key(KeyCode a, KeyCode b = KeyCode::None) { return Input::GetKey(a) || (b != KeyCode::None && Input::GetKey(b)); }

bool Tap(const platform::Ref<platform::Button>& button, KeyCode key) {
    platform::Button* bt = button.Get();
    return bt && Input::GetKeyDown(key) && bt->Click();
}

bool PadTap(const platform::Ref<platform::Button>& button, platform::GamepadButton pad) {
    platform::Button* bt = button.Get();
    return bt && Input::GetGamepadButtonDown(pad) && bt->Click();
}

constexpr float kStick = 0.4f;    // of full deflection, to steer
constexpr float kTrigger = 0.3f;  // of full pull, to drive

}  // namespace

void GameControlKeys::Update() {
    using platform::GamepadButton;
    // Game controller: triggers drive, the left stick or the pad steers.
    const float stickX = Input::GetGamepadAxis(0);
    auto pad = [](GamepadButton b) { return Input::GetGamepadButton(b); };
    Hold(accelerate, Key(KeyCode::W, KeyCode::UpArrow) || Input::GetGamepadAxis(2) > kTrigger || pad(GamepadButton::DPadUp),
         held_[0]);
    Hold(reverse, Key(KeyCode::S, KeyCode::DownArrow) || Input::GetGamepadAxis(3) > kTrigger || pad(GamepadButton::DPadDown),
         held_[1]);
    Hold(steerLeft, Key(KeyCode::A, KeyCode::LeftArrow) || stickX < -kStick || pad(GamepadButton::DPadLeft), held_[2]);
    Hold(steerRight, Key(KeyCode::D, KeyCode::RightArrow) || stickX > kStick || pad(GamepadButton::DPadRight), held_[3]);
    Hold(handBrake, Key(KeyCode::Space) || pad(GamepadButton::X), held_[4]);
    Hold(shift, Key(KeyCode::LeftShift) || pad(GamepadButton::RightShoulder), held_[5]);

    if (!Tap(getIn, KeyCode::E) && !PadTap(getIn, GamepadButton::Y)) {
        if (!Tap(getOut, KeyCode::E)) PadTap(getOut, GamepadButton::Y);
    }
    if (!Tap(punch, KeyCode::F)) PadTap(punch, GamepadButton::B);
    if (!Tap(catchThrow, KeyCode::G)) PadTap(catchThrow, GamepadButton::LeftShoulder);
    Tap(hold, KeyCode::H);
    if (!Tap(jump, KeyCode::J)) PadTap(jump, GamepadButton::A);
    if (!Tap(cameraSwitch, KeyCode::C)) PadTap(cameraSwitch, GamepadButton::Back);
    if (!Tap(resume, KeyCode::Escape) && !PadTap(resume, GamepadButton::Start)) {
        if (!Tap(pause, KeyCode::Escape)) PadTap(pause, GamepadButton::Start);
    }
}

}  // namespace gameplay
