/*
 * Drains SDL's event queue at each frame start and translates the events into calls on the target
 * InputState. HandleEvent is the hub: it maps keys and buttons, converts positions to pixels from
 * the bottom left, and hands each event to the listeners after the state has been updated. Between
 * events the class remembers which finger id each touch holds, the raw stick values, the open
 * controllers, and whether the window is unfocused or minimised. Without a target, input is
 * dropped, but quit, controller and window events are still handled.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/debug.h"

namespace platform {
namespace {

// The mouse's slot among the touch fingers; SDL finger ids are never negative.
constexpr int64_t kMouseFinger = -1;

// Buttons without a counterpart, such as the stick clicks and the guide button, give nullopt and
// are ignored by HandleEvent.
std::optional<GamepadButton> PadButtonFor(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
        case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DPadRight;
        default: return std::nullopt;
    }
}

// SDL numbers the middle button 2 and the right one 3; here right is 1 and middle is 2. Side
// buttons give -1, which HandleEvent skips.
int MouseButtonFor(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

// Maps by key symbol, so letters follow the keyboard layout rather than the physical position. The
// range checks rely on both enums listing these keys consecutively: SDLK_c is A + 2, which is C.
KeyCode SdlInput::KeyFor(int32_t sym) {
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (sym - SDLK_0));
    // Stops at F10 because KeyCode continues with F12 there: SDLK_F11 would come out as F1 + 10,
    // which is F12. Both are mapped one by one below.
    if (sym >= SDLK_F1 && sym <= SDLK_F10)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
    switch (sym) {
        case SDLK_ESCAPE:
        // SDLK_AC_BACK is the back key on Android.
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return KeyCode::LeftShift;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_F11: return KeyCode::F11;
        case SDLK_F12: return KeyCode::F12;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_COMMA: return KeyCode::Comma;
        case SDLK_PERIOD: return KeyCode::Period;
        case SDLK_SLASH: return KeyCode::Slash;
        case SDLK_SEMICOLON: return KeyCode::Semicolon;
        case SDLK_QUOTE: return KeyCode::Quote;
        case SDLK_MINUS: return KeyCode::Minus;
        case SDLK_EQUALS: return KeyCode::Equals;
        case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
        case SDLK_BACKSLASH: return KeyCode::Backslash;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        default: return KeyCode::None;
    }
}

SdlInput::SdlInput(SdlInputOptions options) : options_(options) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        controllerSubsystem_ = true;
    } else {
        Debug::LogWarning(std::string("Game controllers are not available: ") + SDL_GetError());
        // The controller subsystem would have brought events up with it; after its failure they
        // are started alone so that polling still works.
        SDL_InitSubSystem(SDL_INIT_EVENTS);
    }
}

SdlInput::~SdlInput() {
    // Controllers must be closed while their subsystem is still running.
    for (auto& [id, pad] : controllers_) SDL_GameControllerClose(pad);
    controllers_.clear();
    // SDL counts subsystem starts, so this has to name the same one the constructor started.
    SDL_QuitSubSystem(controllerSubsystem_ ? SDL_INIT_GAMECONTROLLER : SDL_INIT_EVENTS);
}

void SdlInput::OnFrameStart(Engine& engine) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event, &engine);
}

// Size of the drawable in real pixels, which exceeds the window size on high-DPI displays; zero
// without a window.
glm::vec2 SdlInput::WindowPixels() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

glm::vec2 SdlInput::ToScreen(float x, float y) const {
    int ww = 0, wh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    // Without a usable window size there is nothing to scale by, so the point comes back unscaled
    // and unflipped, and the division below never sees zero.
    if (ww <= 0 || wh <= 0) return {x, y};
    const glm::vec2 px = WindowPixels();
    const float sx = px.x / static_cast<float>(ww), sy = px.y / static_cast<float>(wh);
    // Scales to pixels and flips y. In an 800 x 600 window with a 1600 x 1200 drawable, (100, 50)
    // becomes (200, 1100).
    return {x * sx, px.y - y * sy};
}

// Gives an SDL finger a small id that stays the same until ReleaseFinger. With ids 0 and 2 taken,
// a new finger gets 1.
int SdlInput::FingerFor(int64_t key) {
    if (auto it = fingers_.find(key); it != fingers_.end()) return it->second;
    // Lowest free id, as phones number fingers.
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second == id; })) ++id;
    fingers_[key] = id;
    return id;
}

// Call it after TouchUp, which still needs the id stored here.
void SdlInput::ReleaseFinger(int64_t key) { fingers_.erase(key); }

// Sends a release for every key, mouse button and finger. Keys and buttons that were not held
// produce no up edge, because InputState::Press ignores them. With fingers_ cleared, a late motion
// or release of an old finger is ignored until it goes down again.
void SdlInput::ReleaseAll() {
    InputState* s = target();
    if (!s) return;
    for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k) s->SetKey(static_cast<KeyCode>(k), false);
    for (int b = 0; b < 3; ++b) s->SetMouse(s->mouse(), b, false);
    for (auto& [key, id] : fingers_) s->TouchUp(id, s->mouse());
    fingers_.clear();
}

void SdlInput::HandleAxis(int axis, int16_t value) {
    InputState* s = target();
    if (!s) return;
    // SDL's range is -32768 to 32767, so the lowest value would fall just below -1 without the
    // max.
    const float v = std::max(-1.0f, static_cast<float>(value) / 32767.0f);
    auto stick = [&](int rawX, int rawY, int outX, int outY) {
        // A radial dead zone: a stick resting slightly off centre reads 0 on
        // both axes, and full deflection still reaches 1.
        const float x = sticks_[rawX], y = sticks_[rawY];
        const float len = std::sqrt(x * x + y * y);
        const float dz = options_.stickDeadZone;
        float scale = 0;
        // Rescales the length beyond the dead zone to 0..1 and keeps the direction. With a dead
        // zone of 0.2, a stick at x = 0.6, y = 0 gives (0.6 - 0.2) / 0.8 = 0.5. The min caps
        // corners, where the raw length can exceed 1.
        if (len > dz && len > 0) scale = std::min(1.0f, (len - dz) / (1 - dz)) / len;
        s->SetGamepadAxis(outX, x * scale);
        s->SetGamepadAxis(outY, -y * scale);  // SDL's y points down; ours up
    };
    // An event carries one axis, but the dead zone needs both, so the raw value is stored and the
    // whole stick is recomputed. Slots 0 and 1 hold the left stick, 2 and 3 the right. Triggers
    // skip the dead zone.
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: sticks_[0] = v; stick(0, 1, 0, 1); break;
        case SDL_CONTROLLER_AXIS_LEFTY: sticks_[1] = v; stick(0, 1, 0, 1); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: sticks_[2] = v; stick(2, 3, 4, 5); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: sticks_[3] = v; stick(2, 3, 4, 5); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: s->SetGamepadAxis(2, std::max(0.0f, v)); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: s->SetGamepadAxis(3, std::max(0.0f, v)); break;
        default: break;
    }
}

// Paused means unfocused or minimised, and the engine hears only of changes. Losing focus and then
// being minimised pauses once; being restored while still unfocused changes nothing, and regaining
// focus then resumes.
void SdlInput::UpdatePause(Engine* engine) {
    const bool paused = unfocused_ || minimised_;
    if (paused == paused_) return;
    paused_ = paused;
    if (engine) engine->NotifyApplicationPause(paused);
}

void SdlInput::HandleEvent(const SDL_Event& e, Engine* engine) {
    InputState* s = target();
    switch (e.type) {
        case SDL_QUIT:
            if (onQuit) onQuit();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is skipped; it would add no edge, but would make the keyboard the last
            // device again.
            if (s && !e.key.repeat) s->SetKey(KeyFor(e.key.keysym.sym), e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            if (!s) break;
            s->MoveMouse(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            // The mouse has a finger only while its left button is down, so hovering creates no
            // touch. Events that SDL makes out of real touches are left out, since those arrive as
            // finger events too.
            if (options_.mouseAsTouch && e.motion.which != SDL_TOUCH_MOUSEID && fingers_.count(kMouseFinger))
                s->TouchMove(fingers_[kMouseFinger], s->mouse(), InputDevice::Mouse);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = MouseButtonFor(e.button.button);
            if (!s || button < 0) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const glm::vec2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            s->SetMouse(p, button, down);
            // Touches synthesised into mouse events already came as touches.
            if (options_.mouseAsTouch && button == 0 && e.button.which != SDL_TOUCH_MOUSEID) {
                if (down) {
                    s->TouchDown(FingerFor(kMouseFinger), p, InputDevice::Mouse);
                } else if (fingers_.count(kMouseFinger)) {
                    // No finger is left if ReleaseAll ran during the press; the button release
                    // then ends no touch.
                    s->TouchUp(fingers_[kMouseFinger], p, InputDevice::Mouse);
                    ReleaseFinger(kMouseFinger);
                }
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            if (s && e.wheel.which != SDL_TOUCH_MOUSEID) {
                // With a flipped wheel ("natural" scrolling) SDL reports reversed values; the sign
                // change restores the usual directions.
                const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                s->AddScroll(glm::vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)) * flip);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (!s) break;
            const glm::vec2 px = WindowPixels();
            // SDL gives finger positions as fractions of the window from the top left, so they
            // scale straight to pixels. On a 1000 x 2000 drawable, (0.25, 0.1) becomes (250,
            // 1800).
            const glm::vec2 p(e.tfinger.x * px.x, (1.0f - e.tfinger.y) * px.y);
            const auto key = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                s->TouchDown(FingerFor(key), p);
            } else if (fingers_.count(key)) {
                if (e.type == SDL_FINGERMOTION) {
                    s->TouchMove(fingers_[key], p);
                } else {
                    s->TouchUp(fingers_[key], p);
                    ReleaseFinger(key);
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            if (!controllerSubsystem_) break;
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                // The added event carries a device index, while the removed event carries an
                // instance id. The map is keyed by instance id so that removal can find the
                // controller.
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (controllers_.count(id)) {
                    // SDL counts opens of the same controller, so this close balances the extra
                    // open and the first handle stays valid.
                    SDL_GameControllerClose(pad);  // already open: the added event repeats at start-up
                    break;
                }
                controllers_[id] = pad;
                const char* name = SDL_GameControllerName(pad);
                Debug::Log(std::string("Game controller connected: ") + (name ? name : "unnamed"));
            } else {
                Debug::LogWarning(std::string("Game controller could not be opened: ") + SDL_GetError());
            }
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = controllers_.find(e.cdevice.which);
            if (it == controllers_.end()) break;
            SDL_GameControllerClose(it->second);
            controllers_.erase(it);
            Debug::Log("Game controller disconnected");
            // Controllers all feed the same state, so it is reset only when the last one goes.
            // Otherwise a button or stick held at unplugging would stay pressed.
            if (controllers_.empty() && s) {
                for (int a = 0; a < InputState::kGamepadAxes; ++a) s->SetGamepadAxis(a, 0);
                for (int b = 0; b < static_cast<int>(GamepadButton::Count); ++b)
                    s->SetGamepadButton(static_cast<GamepadButton>(b), false);
                // The raw values must go too, or the first single-axis event of the next
                // controller would be combined with an old one.
                std::fill(std::begin(sticks_), std::end(sticks_), 0.0f);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            HandleAxis(e.caxis.axis, e.caxis.value);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto b = PadButtonFor(e.cbutton.button); b && s)
                s->SetGamepadButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Keys released while another window has focus never
                    // arrive; let go of everything now.
                    ReleaseAll();
                    // Focus is reported before pause here, and before resume when it returns.
                    if (engine) engine->NotifyApplicationFocus(false);
                    unfocused_ = true;
                    UpdatePause(engine);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (engine) engine->NotifyApplicationFocus(true);
                    unfocused_ = false;
                    UpdatePause(engine);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimised_ = true;
                    UpdatePause(engine);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    // A window that is visible again but has no focus stays paused.
                    minimised_ = false;
                    UpdatePause(engine);
                    break;
                default: break;
            }
            break;
        default: break;
    }
    // The cases above leave by break, not return, so listeners also get events that were ignored
    // there, including those that arrive without a target.
    for (auto& l : listeners_) l(e);
}

}  // namespace platform
