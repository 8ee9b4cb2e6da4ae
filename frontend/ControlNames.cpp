/*
 * Names the game's controls for the player according to the device in use, and fills those names
 * into texts holding tokens such as {PAUSE}. One table row per action supplies the touch label,
 * the controller button or wording, and a fixed second key; keyboard names come from the current
 * bindings first. Fill and UnknownTokens share one token scanner and the same lookup, so the
 * tokens one reports are exactly those the other leaves in the text.
 */
#include "frontend/ControlNames.h"

#include <iterator>

namespace frontend {
namespace {

using platform::GamepadButton;
using platform::KeyCode;
using Action = ControlNames::Action;
using Device = ControlNames::Device;

constexpr const char* kNoControl = "\xE2\x80\x94";  // an em dash: nothing to press
constexpr const char* kPause = "PAUSE";

// A row with a pad button may leave padName null, because Name then never reads it. A row without
// one must set padName, since a null there would be turned into a std::string.
struct Control {
    Action action;
    const char* button;            // on screen
    const char* padName;           // on a controller without a button of its own
    std::optional<GamepadButton> pad;
    KeyCode fixedKey;              // a second key no binding takes (the arrows)
};

// The controls in Action order.
const Control kControls[] = {
    {Action::Accelerate, "GO", "RT", std::nullopt, KeyCode::UpArrow},
    {Action::Reverse, "R", "LT", std::nullopt, KeyCode::DownArrow},
    {Action::SteerLeft, "<", "stick \xE2\x86\x90", std::nullopt, KeyCode::LeftArrow},
    {Action::SteerRight, ">", "stick \xE2\x86\x92", std::nullopt, KeyCode::RightArrow},
    {Action::HandBrake, "P", nullptr, GamepadButton::X, KeyCode::None},
    {Action::Shift, "SHIFT", nullptr, GamepadButton::RightShoulder, KeyCode::None},
    {Action::GetInOut, "IN", nullptr, GamepadButton::Y, KeyCode::None},
    {Action::Punch, "PUNCH", nullptr, GamepadButton::B, KeyCode::None},
    {Action::CatchThrow, "CATCH", nullptr, GamepadButton::LeftShoulder, KeyCode::None},
    {Action::Hold, "HOLD", kNoControl, std::nullopt, KeyCode::None},
    {Action::Jump, "JUMP", nullptr, GamepadButton::A, KeyCode::None},
    {Action::Camera, "CAM", nullptr, GamepadButton::Back, KeyCode::None},
};
// This catches a missing or extra row but not a swapped one; Of indexes by the action's number, so
// the row order must be kept by hand.
static_assert(std::size(kControls) == GameSettings::kActions);

// A value outside the table gets the first row, Accelerate, instead of reading past the end.
const Control& Of(Action action) {
    const int i = static_cast<int>(action);
    return kControls[i >= 0 && i < GameSettings::kActions ? i : 0];
}

std::string PadLabel(GamepadButton b) {
    switch (b) {
        case GamepadButton::A: return "A";
        case GamepadButton::B: return "B";
        case GamepadButton::X: return "X";
        case GamepadButton::Y: return "Y";
        case GamepadButton::Back: return "Back";
        case GamepadButton::Start: return "Start";
        case GamepadButton::LeftShoulder: return "LB";
        case GamepadButton::RightShoulder: return "RB";
        case GamepadButton::DPadUp: return "d-pad \xE2\x86\x91";
        case GamepadButton::DPadDown: return "d-pad \xE2\x86\x93";
        case GamepadButton::DPadLeft: return "d-pad \xE2\x86\x90";
        case GamepadButton::DPadRight: return "d-pad \xE2\x86\x92";
        // Count is no real button, so it falls through to the dash. Without a default case, a
        // compiler can warn when a new button has no label.
        case GamepadButton::Count: break;
    }
    return kNoControl;
}

// The action a token names, or nullopt for PAUSE and unknown ones.
std::optional<Action> ActionNamed(const std::string& token) {
    for (int i = 0; i < GameSettings::kActions; ++i) {
        const auto a = static_cast<Action>(i);
        if (token == GameSettings::Info(a).name) return a;
    }
    return std::nullopt;
}

// Calls `each(token, start, end)` for every "{TOKEN}" of upper-case letters.
template <class Fn>
void ForEachToken(const std::string& text, Fn&& each) {
    // The search resumes just after the last opening brace, not after the closing one, so a stray
    // brace hides nothing: in "{x {PAUSE}" the first try yields "x {PAUSE" and is rejected, the
    // second yields PAUSE.
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        const size_t close = text.find('}', open + 1);
        // With no closing brace after this point, no later token can be complete either.
        if (close == std::string::npos) return;
        const std::string token = text.substr(open + 1, close - open - 1);
        // Empty braces, digits, spaces and lower case make it ordinary text, so "{}" and "{0}" are
        // neither filled nor reported.
        const bool word = !token.empty() && token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
        if (word) each(token, open, close + 1);
    }
}

}  // namespace

Device ControlNames::InUse() {
    switch (platform::Input::lastDevice()) {
        case platform::InputDevice::Touch: return Device::Touch;
        case platform::InputDevice::Gamepad: return Device::Gamepad;
        // Whatever is neither touch nor gamepad is described with keyboard names.
        default: return Device::Keyboard;
    }
}

std::optional<GamepadButton> ControlNames::PadButton(Action action) { return Of(action).pad; }

const char* ControlNames::ButtonLabel(Action action) { return Of(action).button; }

std::string ControlNames::Name(Action action, Device device) {
    const Control& c = Of(action);
    switch (device) {
        case Device::Touch:
            // The touch name for getting in and out joins both labels, as one action covers the
            // two.
            return action == Action::GetInOut ? std::string(c.button) + " / " + kGetOutLabel : c.button;
        case Device::Gamepad: return c.pad ? PadLabel(*c.pad) : c.padName;
        case Device::Keyboard: break;
    }
    // The player's binding wins over the fixed key: Accelerate with no binding is named by its up
    // arrow, while HandBrake with none has no fixed key either and shows the dash.
    const KeyCode key = GameSettings::Binding(action);
    if (key != KeyCode::None) return platform::KeyLabel(key);
    return c.fixedKey != KeyCode::None ? platform::KeyLabel(c.fixedKey) : kNoControl;
}

std::string ControlNames::PauseName(Device device) {
    switch (device) {
        case Device::Touch: return kPauseLabel;
        case Device::Gamepad: return PadLabel(kPadPause);
        case Device::Keyboard: break;
    }
    return platform::KeyLabel(KeyCode::Escape);
}

std::string ControlNames::Fill(const std::string& text, Device device) {
    std::string out;
    size_t from = 0;
    // `from` marks the end of the text already copied. In "Press {PAUSE} now" the token spans 6 to
    // 13, so "Press " and the name are appended, `from` becomes 13 and the final return adds "
    // now".
    ForEachToken(text, [&](const std::string& token, size_t start, size_t end) {
        std::string name;
        if (token == kPause) name = PauseName(device);
        else if (const auto a = ActionNamed(token)) name = Name(*a, device);
        else return;
        out += text.substr(from, start - from) + name;
        from = end;
    });
    return out + text.substr(from);
}

std::vector<std::string> ControlNames::UnknownTokens(const std::string& text) {
    std::vector<std::string> unknown;
    ForEachToken(text, [&](const std::string& token, size_t, size_t) {
        // Unknown tokens are listed in text order, and one that occurs twice is listed twice.
        if (token != kPause && !ActionNamed(token)) unknown.push_back("{" + token + "}");
    });
    return unknown;
}

}  // namespace frontend
