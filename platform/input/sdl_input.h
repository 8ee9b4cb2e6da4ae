#pragma once
// SDL2 events into InputState: keys, the mouse, touches and game
// controllers (SDL's game-controller API, opened as they are plugged in).
// Window events become the engine's focus and pause notifications: the
// application is paused while its window has lost the focus or is
// minimised, and resumes when it has both back (one pause and one resume
// however the two overlap). Closing the window calls onQuit. Every event is then handed to the listeners
// (the UI backend, the window).
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/input.h"

struct SDL_Window;
union SDL_Event;
struct _SDL_GameController;

namespace platform {

struct SdlInputOptions {
    /// The left mouse button also feeds a touch, so code that reads touches
    /// (camera swipes) works with a mouse as on a phone.
    bool mouseAsTouch = true;
    /// Stick deflections below this fraction read as 0.
    float stickDeadZone = 0.15f;
};

class SdlInput final : public EngineSystem {
public:
    /// Starts SDL's game-controller subsystem (a failure is logged; keys,
    /// mouse and touches still work).
    explicit SdlInput(SdlInputOptions options = {});
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// Where input goes; InputState::Current() while unset.
    void SetTarget(InputState* state) { target_ = state; }
    /// The window whose size turns event positions into screen pixels.
    void SetWindow(SDL_Window* window) { window_ = window; }

    /// Drains SDL's event queue.
    void OnFrameStart(Engine& engine) override;
    /// One event, as the pump delivers it; `engine` (may be null) receives
    /// the focus and pause notifications.
    void HandleEvent(const SDL_Event& event, Engine* engine);

    using Listener = std::function<void(const SDL_Event&)>;
    /// Called for every event after the input state took it.
    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    /// The window was closed (or the session asked to end).
    std::function<void()> onQuit;

    int controllerCount() const { return static_cast<int>(controllers_.size()); }
    /// Our key for an SDL keycode; KeyCode::None for keys the game does not use.
    static KeyCode KeyFor(int32_t sdlKeycode);

private:
    InputState* target() const { return target_ ? target_ : InputState::Current(); }
    /// Window points from the top left to screen pixels from the bottom left.
    glm::vec2 ToScreen(float x, float y) const;
    glm::vec2 WindowPixels() const;
    int FingerFor(int64_t key);
    void ReleaseFinger(int64_t key);
    void ReleaseAll();
    void HandleAxis(int axis, int16_t value);
    /// Sends the pause or resume notification when the state changed.
    void UpdatePause(Engine* engine);

    SdlInputOptions options_;
    InputState* target_ = nullptr;
    SDL_Window* window_ = nullptr;
    bool controllerSubsystem_ = false;
    bool minimised_ = false;
    bool unfocused_ = false;
    bool paused_ = false;
    std::vector<Listener> listeners_;
    std::map<int32_t, _SDL_GameController*> controllers_;  // by joystick instance id
    std::map<int64_t, int> fingers_;                        // SDL finger (or the mouse) -> fingerId
    float sticks_[4] = {};                                   // raw left x, left y, right x, right y
};

}  // namespace platform
