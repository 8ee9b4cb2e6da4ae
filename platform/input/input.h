#pragma once
// Input as game code reads it: touches with phase and position, keys (the
// back key is Escape), the mouse and a gamepad. Device backends (SDL in a
// window) and scripts feed it through InputState; it is read on the main
// thread only.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    /// Screen pixels from the bottom left.
    glm::vec2 position{0};
    glm::vec2 deltaPosition{0};
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode {
    None,
    Escape,
    Space,
    /// Either shift key.
    LeftShift,
    Return,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F11,
    // Appended only: stored key bindings keep these numbers.
    Tab,
    Backspace,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F12,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Comma,
    Period,
    Slash,
    Semicolon,
    Quote,
    Minus,
    Equals,
    LeftBracket,
    RightBracket,
    Backslash,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Count
};

/// "Escape", "Space", "LeftShift", "W", ... (case-insensitive); None if unknown.
KeyCode KeyFromName(std::string_view name);
std::string_view KeyName(KeyCode key);
/// What a player reads on a key cap: "W", "Space", "Left Shift", "1", "↑".
std::string KeyLabel(KeyCode key);

/// The kind of device the player touched last.
enum class InputDevice { None, Keyboard, Mouse, Touch, Gamepad };

enum class GamepadButton { A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, DPadUp, DPadDown, DPadLeft, DPadRight, Count };

class Input {
public:
    static int touchCount();
    static Touch GetTouch(int index);
    static bool GetKey(KeyCode key);
    /// True in the frame the key went down (or up).
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static glm::vec2 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    /// Gamepad sticks in -1..1, y up (0 = left stick x, 1 = left stick y,
    /// 2 = right trigger, 3 = left trigger, both 0..1, 4 = right stick x,
    /// 5 = right stick y).
    static float GetGamepadAxis(int axis);
    static bool GetGamepadButton(GamepadButton button);
    static bool GetGamepadButtonDown(GamepadButton button);
    /// Wheel notches turned this frame: y > 0 away from the player (up),
    /// x > 0 to the right.
    static glm::vec2 mouseScrollDelta();
    /// The device of the latest key press, mouse move or click, touch,
    /// gamepad press or stick deflection; None before any.
    static InputDevice lastDevice();
    /// The first key that went down this frame, None when no key did.
    static KeyCode anyKeyDown();
};

/// The state behind Input, fed by a backend or a script. Edge flags (down,
/// up, touch phases Began/Ended) last one frame: the state is an engine
/// system whose OnFrameStart ages them.
class InputState final : public EngineSystem {
public:
    InputState();
    ~InputState() override;
    static InputState* Current();

    void OnFrameStart(Engine&) override;

    void SetKey(KeyCode key, bool down);
    void SetMouse(glm::vec2 position, int button, bool down);
    void MoveMouse(glm::vec2 position);
    /// Begins, moves or ends a touch with `fingerId`. `source` is the device
    /// behind it (the mouse when a backend lets its button act as a finger).
    void TouchDown(int fingerId, glm::vec2 position, InputDevice source = InputDevice::Touch);
    void TouchMove(int fingerId, glm::vec2 position, InputDevice source = InputDevice::Touch);
    void TouchUp(int fingerId, glm::vec2 position, InputDevice source = InputDevice::Touch);
    void SetGamepadAxis(int axis, float value);
    void SetGamepadButton(GamepadButton button, bool down);
    /// Wheel notches; summed until the next frame reads them.
    void AddScroll(glm::vec2 notches);
    InputDevice lastDevice() const { return lastDevice_; }
    glm::vec2 scrollDelta() const { return scroll_; }
    KeyCode firstKeyDown() const { return firstDown_; }

    // Read by Input.
    struct KeyState {
        bool held = false, down = false, up = false;
        bool pendingDown = false, pendingUp = false;
    };
    const KeyState& key(KeyCode k) const { return keys_[static_cast<size_t>(k)]; }
    const std::vector<Touch>& touches() const { return touches_; }
    glm::vec2 mouse() const { return mouse_; }
    const KeyState& mouseButton(int b) const { return mouseButtons_[static_cast<size_t>(b & 3)]; }
    static constexpr int kGamepadAxes = 6;
    float gamepadAxis(int a) const { return (a >= 0 && a < kGamepadAxes) ? axes_[static_cast<size_t>(a)] : 0.0f; }
    const KeyState& gamepadButton(GamepadButton b) const { return pad_[static_cast<size_t>(b)]; }

private:
    static void Press(KeyState& k, bool down);
    static void Age(KeyState& k);
    std::array<KeyState, static_cast<size_t>(KeyCode::Count)> keys_{};
    std::array<KeyState, 4> mouseButtons_{};
    std::array<KeyState, static_cast<size_t>(GamepadButton::Count)> pad_{};
    std::array<float, kGamepadAxes> axes_{};
    glm::vec2 mouse_{0};
    glm::vec2 scroll_{0}, pendingScroll_{0};
    InputDevice lastDevice_ = InputDevice::None;
    KeyCode firstDown_ = KeyCode::None;
    std::vector<Touch> touches_;
    InputState* previous_ = nullptr;
};

}  // namespace platform
