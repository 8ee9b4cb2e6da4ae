#include "platform/input/input.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

InputState* g_input = nullptr;

struct PendingTouch {
    int fingerId;
    glm::vec2 position;
    bool began = false, moved = false, ended = false;
};
std::vector<PendingTouch>& Pending() {
    static std::vector<PendingTouch> p;
    return p;
}

constexpr std::string_view kKeyNames[] = {
    "None", "Escape", "Space", "LeftShift", "Return", "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z", "F11"};
static_assert(std::size(kKeyNames) == static_cast<size_t>(KeyCode::Count));

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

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
    return KeyCode::None;
}

std::string_view KeyName(KeyCode key) {
    const auto i = static_cast<size_t>(key);
    return i < std::size(kKeyNames) ? kKeyNames[i] : "None";
}

InputState::InputState() {
    previous_ = g_input;
    g_input = this;
    Pending().clear();
}
InputState::~InputState() { g_input = previous_; }
InputState* InputState::Current() { return g_input; }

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
    for (auto& k : keys_) Age(k);
    for (auto& k : mouseButtons_) Age(k);
    for (auto& k : pad_) Age(k);

    // Touches that ended last frame are gone; the rest take this frame's phase.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    for (const PendingTouch& p : Pending()) {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == p.fingerId; });
        if (p.began && it == touches_.end()) {
            touches_.push_back({p.fingerId, p.position, {0, 0}, TouchPhase::Began});
            it = touches_.end() - 1;
        }
        if (it == touches_.end()) continue;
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
    if (key != KeyCode::None && key != KeyCode::Count) Press(keys_[static_cast<size_t>(key)], down);
}
void InputState::SetMouse(glm::vec2 position, int button, bool down) {
    mouse_ = position;
    Press(mouseButtons_[static_cast<size_t>(button & 3)], down);
}
void InputState::MoveMouse(glm::vec2 position) { mouse_ = position; }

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

void InputState::TouchDown(int fingerId, glm::vec2 position) { PendingFor(fingerId, position).began = true; }
void InputState::TouchMove(int fingerId, glm::vec2 position) { PendingFor(fingerId, position).moved = true; }
void InputState::TouchUp(int fingerId, glm::vec2 position) { PendingFor(fingerId, position).ended = true; }
void InputState::SetGamepadAxis(int axis, float value) {
    if (axis >= 0 && axis < kGamepadAxes) axes_[static_cast<size_t>(axis)] = std::clamp(value, -1.0f, 1.0f);
}
void InputState::SetGamepadButton(GamepadButton button, bool down) { Press(pad_[static_cast<size_t>(button)], down); }

// ---- Input -----------------------------------------------------------------

int Input::touchCount() { return g_input ? static_cast<int>(g_input->touches().size()) : 0; }
Touch Input::GetTouch(int index) {
    if (!g_input || index < 0 || index >= touchCount()) return {};
    return g_input->touches()[static_cast<size_t>(index)];
}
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

}  // namespace platform
