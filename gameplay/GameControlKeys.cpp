#include "gameplay/GameControlKeys.h"

#include "platform/input/input.h"

namespace gameplay {
namespace {

using platform::Input;
using platform::KeyCode;

// Presses or releases a hold button on the edges of either key; a key left
// alone leaves the button (and whoever else presses it) alone.
void Hold(const platform::Ref<platform::Button>& button, KeyCode a, KeyCode b = KeyCode::None) {
    platform::Button* bt = button.Get();
    if (!bt) return;
    const bool down = Input::GetKeyDown(a) || (b != KeyCode::None && Input::GetKeyDown(b));
    const bool up = Input::GetKeyUp(a) || (b != KeyCode::None && Input::GetKeyUp(b));
    if (down) bt->PointerDown();
    if (up && !Input::GetKey(a) && (b == KeyCode::None || !Input::GetKey(b))) bt->PointerUp();
}

bool Tap(const platform::Ref<platform::Button>& button, KeyCode key) {
    platform::Button* bt = button.Get();
    return bt && Input::GetKeyDown(key) && bt->Click();
}

}  // namespace

void GameControlKeys::Update() {
    Hold(accelerate, KeyCode::W, KeyCode::UpArrow);
    Hold(reverse, KeyCode::S, KeyCode::DownArrow);
    Hold(steerLeft, KeyCode::A, KeyCode::LeftArrow);
    Hold(steerRight, KeyCode::D, KeyCode::RightArrow);
    Hold(handBrake, KeyCode::Space);
    Hold(shift, KeyCode::LeftShift);
    if (!Tap(getIn, KeyCode::E)) Tap(getOut, KeyCode::E);
    Tap(punch, KeyCode::F);
    Tap(catchThrow, KeyCode::G);
    Tap(hold, KeyCode::H);
    Tap(jump, KeyCode::J);
    Tap(cameraSwitch, KeyCode::C);
    if (!Tap(resume, KeyCode::Escape)) Tap(pause, KeyCode::Escape);
}

}  // namespace gameplay
