#include "gameplay/GameControlKeys.h"

#include "frontend/ControlNames.h"
#include "frontend/GameSettings.h"
#include "platform/input/input.h"
#include "platform/ui/navigation.h"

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

bool Key(KeyCode a, KeyCode b = KeyCode::None) {
    return (a != KeyCode::None && Input::GetKey(a)) || (b != KeyCode::None && Input::GetKey(b));
}

bool Tap(const platform::Ref<platform::Button>& button, KeyCode key) {
    platform::Button* bt = button.Get();
    return bt && key != KeyCode::None && Input::GetKeyDown(key) && bt->Click();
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
    using Action = frontend::GameSettings::Action;
    using frontend::ControlNames;
    const auto bound = frontend::GameSettings::Bindings();
    auto key = [&bound](Action a) { return bound[static_cast<size_t>(a)]; };
    // Game controller: triggers drive, the left stick or the pad steers.
    const float stickX = Input::GetGamepadAxis(0) * (frontend::GameSettings::InvertPadSteering() ? -1.0f : 1.0f);
    auto pad = [](GamepadButton b) { return Input::GetGamepadButton(b); };
    auto padOf = [&pad](Action a) {
        const auto b = ControlNames::PadButton(a);
        return b && pad(*b);
    };
    // An overlay on top (an ad, a dialog, the cash panel) takes every key
    // and pad button: the pedals let go and nothing under it is pressed.
    const bool free = platform::UiNavigator::KeysFree();
    Hold(accelerate,
         free && (Key(key(Action::Accelerate), KeyCode::UpArrow) || Input::GetGamepadAxis(2) > kTrigger ||
                  pad(GamepadButton::DPadUp)),
         held_[0]);
    Hold(reverse,
         free && (Key(key(Action::Reverse), KeyCode::DownArrow) || Input::GetGamepadAxis(3) > kTrigger ||
                  pad(GamepadButton::DPadDown)),
         held_[1]);
    Hold(steerLeft,
         free && (Key(key(Action::SteerLeft), KeyCode::LeftArrow) || stickX < -kStick || pad(GamepadButton::DPadLeft)),
         held_[2]);
    Hold(steerRight,
         free && (Key(key(Action::SteerRight), KeyCode::RightArrow) || stickX > kStick || pad(GamepadButton::DPadRight)),
         held_[3]);
    Hold(handBrake, free && (Key(key(Action::HandBrake)) || padOf(Action::HandBrake)), held_[4]);
    Hold(shift, free && (Key(key(Action::Shift)) || padOf(Action::Shift)), held_[5]);
    if (!free) return;

    auto tap = [&](const platform::Ref<platform::Button>& button, Action a) {
        if (Tap(button, key(a))) return true;
        const auto b = ControlNames::PadButton(a);
        return b && PadTap(button, *b);
    };
    if (!platform::UiNavigator::ScreenOpen()) {
        if (!tap(getIn, Action::GetInOut)) tap(getOut, Action::GetInOut);
        tap(punch, Action::Punch);
        tap(catchThrow, Action::CatchThrow);
        tap(hold, Action::Hold);
        tap(jump, Action::Jump);
        tap(cameraSwitch, Action::Camera);
    }
    if (!Tap(resume, KeyCode::Escape) && !PadTap(resume, ControlNames::kPadPause)) {
        if (!Tap(pause, KeyCode::Escape)) PadTap(pause, ControlNames::kPadPause);
    }
}

}  // namespace gameplay
