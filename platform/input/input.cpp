/*
 * Collects device events between frames and turns them into the per-frame state that game code
 * polls. Feeding calls change held flags, the mouse position and gamepad axes at once, but park
 * edges, scroll and touches as pending. OnFrameStart publishes the pending part and clears it, so
 * an edge fed after that call shows one frame later. The static Input functions read the
 * InputState that g_input points at and return neutral values when there is none.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform {
namespace {

InputState* g_input = nullptr;

// All that happened to one finger since the last frame, merged: the flags add up while the
// position keeps only the latest value.
struct PendingTouch {
    int fingerId;
    glm::vec2 position;
    bool began = false, moved = false, ended = false;
};
// One list shared by every InputState, which is why the constructor empties it.
std::vector<PendingTouch>& Pending() {
    static std::vector<PendingTouch> p;
    return p;
}

// Indexed by KeyCode value, so the order must match the enum exactly: F11 comes before Tab, and
// F12 after F10.
constexpr std::string_view kKeyNames[] = {
    "None", "Escape", "Space", "LeftShift", "Return", "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z", "F11", "Tab", "Backspace", "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
    "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
    "F12", "LeftControl", "RightControl", "LeftAlt", "RightAlt", "Comma", "Period", "Slash",
    "Semicolon", "Quote", "Minus", "Equals", "LeftBracket", "RightBracket", "Backslash", "Insert", "Delete", "Home",
    "End", "PageUp", "PageDown"};
// Catches a missing or extra name, but not two names in the wrong order.
static_assert(std::size(kKeyNames) == static_cast<size_t>(KeyCode::Count));

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Tries the table first, then short aliases, then a bare digit: "7" is Alpha0 + 7, Alpha7. The
// loop starts at 1 because "None" ends up as None anyway.
KeyCode KeyFromName(std::string_view name) {
    for (size_t i = 1; i < std::size(kKeyNames); ++i)
        if (EqualsIgnoreCase(kKeyNames[i], name)) return static_cast<KeyCode>(i);
    if (EqualsIgnoreCase(name, "Back") || EqualsIgnoreCase(name, "Esc")) return KeyCode::Escape;
    if (EqualsIgnoreCase(name, "Shift")) return KeyCode::LeftShift;
    if (EqualsIgnoreCase(name, "Up")) return KeyCode::UpArrow;
    if (EqualsIgnoreCase(name, "Down")) return KeyCode::DownArrow;
    if (EqualsIgnoreCase(name, "Left")) return KeyCode::LeftArrow;
    if (EqualsIgnoreCase(name, "Right")) return KeyCode::RightArrow;
    if (EqualsIgnoreCase(name, "Enter")) return KeyCode::Return;
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
    return KeyCode::None;
}

std::string KeyLabel(KeyCode key) {
    switch (key) {
        case KeyCode::None: return "none";
        case KeyCode::LeftShift: return "Shift";
        case KeyCode::LeftControl: return "Left Ctrl";
        case KeyCode::RightControl: return "Right Ctrl";
        case KeyCode::LeftAlt: return "Left Alt";
        case KeyCode::RightAlt: return "Right Alt";
        case KeyCode::Return: return "Enter";
        case KeyCode::UpArrow: return "\xE2\x86\x91";
        case KeyCode::DownArrow: return "\xE2\x86\x93";
        case KeyCode::LeftArrow: return "\xE2\x86\x90";
        case KeyCode::RightArrow: return "\xE2\x86\x92";
        case KeyCode::Comma: return ",";
        case KeyCode::Period: return ".";
        case KeyCode::Slash: return "/";
        case KeyCode::Semicolon: return ";";
        case KeyCode::Quote: return "'";
        case KeyCode::Minus: return "-";
        case KeyCode::Equals: return "=";
        case KeyCode::LeftBracket: return "[";
        case KeyCode::RightBracket: return "]";
        case KeyCode::Backslash: return "\\";
        case KeyCode::PageUp: return "Page Up";
        case KeyCode::PageDown: return "Page Down";
        default: break;
    }
    // Relies on the ten Alpha codes being consecutive: Alpha3 - Alpha0 is 3, which gives "3".
    if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9)
        return std::string(1, static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(KeyCode::Alpha0))));
    return std::string(KeyName(key));
}

// A value outside the table, KeyCode::Count included, reads as "None".
std::string_view KeyName(KeyCode key) {
    const auto i = static_cast<size_t>(key);
    return i < std::size(kKeyNames) ? kKeyNames[i] : "None";
}

// The newest state becomes current and remembers the one before it. Touches queued for the earlier
// state are dropped so they don't show up in this one.
InputState::InputState() {
    previous_ = g_input;
    g_input = this;
    Pending().clear();
}
// Puts back the state that was current at construction, so nested states must be destroyed in
// reverse order of creation.
InputState::~InputState() { g_input = previous_; }
InputState* InputState::Current() { return g_input; }

// Records an edge only when the held flag really changes, so repeated downs or ups do nothing. A
// press and release between two frames leaves both pending flags set and held false.
void InputState::Press(KeyState& k, bool down) {
    if (down && !k.held) {
        k.held = true;
        k.pendingDown = true;
    } else if (!down && k.held) {
        k.held = false;
        k.pendingUp = true;
    }
}

void InputState::Age(KeyState& k) {
    k.down = k.pendingDown;
    k.up = k.pendingUp;
    k.pendingDown = k.pendingUp = false;
}

void InputState::OnFrameStart(Engine&) {
    firstDown_ = KeyCode::None;
    for (size_t i = 0; i < keys_.size(); ++i) {
        // Must run before Age, which clears pendingDown. With several keys down in one frame, the
        // lowest KeyCode wins, not the earliest press: Space beats W.
        if (keys_[i].pendingDown && firstDown_ == KeyCode::None) firstDown_ = static_cast<KeyCode>(i);
        Age(keys_[i]);
    }
    scroll_ = pendingScroll_;
    pendingScroll_ = {0, 0};
    for (auto& k : mouseButtons_) Age(k);
    for (auto& k : pad_) Age(k);

    // Touches that ended last frame are gone; the rest take this frame's phase.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    // Replays the merged events in the order their records were made, on top of the Stationary
    // phase and zero delta set above.
    for (const PendingTouch& p : Pending()) {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == p.fingerId; });
        if (p.began && it == touches_.end()) {
            touches_.push_back({p.fingerId, p.position, {0, 0}, TouchPhase::Began});
            // push_back may move the vector's storage, so the iterator is taken anew.
            it = touches_.end() - 1;
        }
        // A move or release for a finger that is not down is dropped.
        if (it == touches_.end()) continue;
        // The delta spans the whole frame: a finger at x = 10 that moved to 12 and then 15 gets a
        // delta of 5. It has to be computed before the position is overwritten below. A new touch
        // stays Began with a zero delta.
        if (p.moved && it->phase != TouchPhase::Began) {
            it->deltaPosition = p.position - it->position;
            it->phase = TouchPhase::Moved;
        }
        it->position = p.position;
        if (p.ended) it->phase = TouchPhase::Ended;
    }
    Pending().clear();
}

void InputState::SetKey(KeyCode key, bool down) {
    // Backends pass None for keys they can't map; returning here also keeps such keys from
    // changing the last device.
    if (key == KeyCode::None || key == KeyCode::Count) return;
    Press(keys_[static_cast<size_t>(key)], down);
    if (down) lastDevice_ = InputDevice::Keyboard;
}
void InputState::SetMouse(glm::vec2 position, int button, bool down) {
    mouse_ = position;
    // The mask keeps the index within the four slots, as the getter in the header does; button 4
    // would land in slot 0.
    Press(mouseButtons_[static_cast<size_t>(button & 3)], down);
    lastDevice_ = InputDevice::Mouse;
}
void InputState::MoveMouse(glm::vec2 position) {
    // A move event that repeats the same position does not make the mouse the last device.
    if (position != mouse_) lastDevice_ = InputDevice::Mouse;
    mouse_ = position;
}
void InputState::AddScroll(glm::vec2 notches) {
    pendingScroll_ += notches;
    lastDevice_ = InputDevice::Mouse;
}

// Finds the finger's open record and updates its position, or adds one. An ended record is not
// reused. The reference holds only until the next push_back, so callers set their flag at once.
static PendingTouch& PendingFor(int fingerId, glm::vec2 position) {
    auto& p = Pending();
    for (auto& t : p)
        if (t.fingerId == fingerId && !t.ended) {
            t.position = position;
            return t;
        }
    p.push_back({fingerId, position});
    return p.back();
}

void InputState::TouchDown(int fingerId, glm::vec2 position, InputDevice source) {
    PendingFor(fingerId, position).began = true;
    lastDevice_ = source;
}
void InputState::TouchMove(int fingerId, glm::vec2 position, InputDevice source) {
    PendingFor(fingerId, position).moved = true;
    lastDevice_ = source;
}
void InputState::TouchUp(int fingerId, glm::vec2 position, InputDevice source) {
    PendingFor(fingerId, position).ended = true;
    lastDevice_ = source;
}
void InputState::SetGamepadAxis(int axis, float value) {
    if (axis < 0 || axis >= kGamepadAxes) return;
    axes_[static_cast<size_t>(axis)] = std::clamp(value, -1.0f, 1.0f);
    // A stick resting off centre or a trigger touched lightly is no choice
    // of device.
    if (std::abs(value) > 0.5f) lastDevice_ = InputDevice::Gamepad;
}
void InputState::SetGamepadButton(GamepadButton button, bool down) {
    Press(pad_[static_cast<size_t>(button)], down);
    if (down) lastDevice_ = InputDevice::Gamepad;
}

// ---- Input -----------------------------------------------------------------

int Input::touchCount() { return g_input ? static_cast<int>(g_input->touches().size()) : 0; }
// With no such touch the result is a default Touch, whose phase is Began, so check touchCount
// first.
Touch Input::GetTouch(int index) {
    if (!g_input || index < 0 || index >= touchCount()) return {};
    return g_input->touches()[static_cast<size_t>(index)];
}
// The down flag is included so that a key pressed and released between two frames still reads as
// pressed for one frame. Mouse and gamepad buttons follow the same rule.
bool Input::GetKey(KeyCode key) { return g_input && (g_input->key(key).held || g_input->key(key).down); }
bool Input::GetKeyDown(KeyCode key) { return g_input && g_input->key(key).down; }
bool Input::GetKeyUp(KeyCode key) { return g_input && g_input->key(key).up; }
glm::vec2 Input::mousePosition() { return g_input ? g_input->mouse() : glm::vec2(0); }
bool Input::GetMouseButton(int b) { return g_input && (g_input->mouseButton(b).held || g_input->mouseButton(b).down); }
bool Input::GetMouseButtonDown(int b) { return g_input && g_input->mouseButton(b).down; }
bool Input::GetMouseButtonUp(int b) { return g_input && g_input->mouseButton(b).up; }
float Input::GetGamepadAxis(int axis) { return g_input ? g_input->gamepadAxis(axis) : 0.0f; }
bool Input::GetGamepadButton(GamepadButton b) {
    return g_input && (g_input->gamepadButton(b).held || g_input->gamepadButton(b).down);
}
bool Input::GetGamepadButtonDown(GamepadButton b) { return g_input && g_input->gamepadButton(b).down; }
glm::vec2 Input::mouseScrollDelta() { return g_input ? g_input->scrollDelta() : glm::vec2(0); }
InputDevice Input::lastDevice() { return g_input ? g_input->lastDevice() : InputDevice::None; }
KeyCode Input::anyKeyDown() { return g_input ? g_input->firstKeyDown() : KeyCode::None; }

}  // namespace platform
