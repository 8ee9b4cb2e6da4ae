#pragma once
// The window backends together: SDL2 window and GL renderer, the ImGui UI,
// SDL input and SDL2_mixer sound, wired into one engine. The app's loop:
//
//     auto desktop = DesktopBackends::Create(options, &error);  // null: run headless
//     desktop->Attach(engine);
//     double dt = 1.0 / 60;
//     while (!Application::quitRequested()) {
//         engine.Tick(dt);                    // shows the previous frame, polls, simulates, draws
//         // screenshots and scripts go here: the frame is whole in the back buffer
//         dt = desktop->PaceFrame(Application::targetFrameRate());
//     }
//     desktop->Detach(engine);
//
// The finished frame is shown at the start of the next Tick, before events
// are polled; with vsync that swap is also what paces the loop.
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "platform/input/sdl_input.h"
#include "platform/render/gl_renderer.h"

namespace platform {

class Engine;
class InputState;
class RenderBackend;
class SdlWindow;
class GlRenderer;
class ImGuiUi;
class SdlMixerAudio;
class WindowService;

struct DesktopOptions {
    std::string title = "citybus";
    /// Window points; 16:9 by default.
    int width = 1280;
    int height = 720;
    /// Top-left corner on the desktop; centred when unset.
    std::optional<glm::ivec2> position;
    bool fullscreen = false;
    bool vsync = true;
    /// Opens the sound device; without one, sources still keep time.
    bool audio = true;
    SdlInputOptions input;
    /// Shadows and multisampling of the 3D view.
    RenderSettings render;
};

class DesktopBackends {
public:
    /// Opens the window, GL, the UI, input and (unless disabled) audio. Null
    /// with the reason in `error` when the window or GL cannot start; a
    /// failed audio device only logs a warning.
    static std::unique_ptr<DesktopBackends> Create(const DesktopOptions& options, std::string* error);
    ~DesktopBackends();
    DesktopBackends(const DesktopBackends&) = delete;
    DesktopBackends& operator=(const DesktopBackends&) = delete;

    /// Registers the systems: frame presentation and the event pump, then
    /// the input state (InputState::Current(), moved behind the pump so this
    /// frame's events count this frame; one is made if none exists), then
    /// render, UI and audio at the end. Makes the mixer the current
    /// AudioBackend and the window the current WindowService. Closing the
    /// window calls Application::Quit.
    void Attach(Engine& engine);
    /// Takes every system registered by Attach off the engine (an input
    /// state that was there before stays) and clears the current AudioBackend
    /// and WindowService.
    void Detach(Engine& engine);

    RenderBackend& render();
    GlRenderer& renderer() { return *renderer_; }
    ImGuiUi& ui() { return *ui_; }
    SdlWindow& window() { return *window_; }
    SdlInput& input() { return *input_; }
    /// Null when no sound device could be opened.
    SdlMixerAudio* audio() { return audio_.get(); }

    /// Writes the last drawn frame, UI included, as a PNG (with
    /// SetDrawOnRequest, draws the scene as it stands first). Call between
    /// engine ticks.
    bool Screenshot(const std::string& path);
    /// Draws frames only for screenshots: a headless run that takes a few
    /// pictures then pays for drawing only those. Visibility, the OnGUI pass
    /// and everything else run each frame as before.
    void SetDrawOnRequest(bool onRequest);
    /// Waits for the next frame at `targetFps` (-1: the display's rate) and
    /// returns the wall-clock seconds the frame took, for the next Tick.
    double PaceFrame(int targetFps);

    /// The window as the game's WindowService.
    WindowService& windowService();

private:
    class Presenter;
    class WindowControl;
    DesktopBackends();

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<ImGuiUi> ui_;
    std::unique_ptr<SdlInput> input_;
    std::unique_ptr<SdlMixerAudio> audio_;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<WindowControl> windowControl_;
    std::unique_ptr<InputState> ownedInput_;
    InputState* attachedInput_ = nullptr;
    Engine* engine_ = nullptr;
};

}  // namespace platform
