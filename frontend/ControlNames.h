#pragma once
// What the player reads for a control, on the device in use: the bound key
// on a keyboard (GameSettings' bindings), the button or stick of a game
// controller, the on-screen button when playing by touch. The controller's
// buttons and the on-screen labels are given here once: GameControlKeys
// presses by the one, the HUD writes the other on its buttons, and texts
// name both.
//
// A text names a control by token: "{PUNCH}" (an action's stored name, as
// GameSettings::Info gives it) or "{PAUSE}". Fill replaces each token by
// its name on a device; a token it does not know stays as written.
#include <optional>
#include <string>
#include <vector>

#include "frontend/GameSettings.h"
#include "platform/input/input.h"

namespace frontend {

class ControlNames {
public:
    using Action = GameSettings::Action;
    enum class Device { Keyboard, Gamepad, Touch };

    /// The device of the player's latest input: touch and the controller as
    /// such; the keyboard for keys, for the mouse (which drives nothing) and
    /// before any input.
    static Device InUse();

    /// The controller button that presses or holds `action`. None for the
    /// pedals and the steering (triggers, stick and d-pad) and for Hold,
    /// which no button is left for.
    static std::optional<platform::GamepadButton> PadButton(Action action);
    static constexpr platform::GamepadButton kPadPause = platform::GamepadButton::Start;

    /// The label of the on-screen button of `action` ("GO", "PUNCH"); the
    /// get-in button's for GetInOut, whose get-out button is kGetOutLabel.
    static const char* ButtonLabel(Action action);
    static constexpr const char* kGetOutLabel = "OUT";
    static constexpr const char* kPauseLabel = "II";

    /// What the player presses for `action` on `device`: "F", "B", "PUNCH".
    static std::string Name(Action action, Device device);
    static std::string PauseName(Device device);
    /// `text` with each "{TOKEN}" replaced by its name on `device`.
    static std::string Fill(const std::string& text, Device device);
    /// The tokens of `text` that name no control ("{PUNHC}"), in order.
    static std::vector<std::string> UnknownTokens(const std::string& text);
};

}  // namespace frontend
