/*
 * Builds the window, renderer, UI, input and optional sound in the order they depend on each
 * other, then plugs them into an engine as systems. Create makes everything but touches no engine;
 * Attach registers the systems and the global services, and Detach takes them off again. SDL
 * events reach the window and the UI through one listener on the input, while changes of the
 * window's placement travel through WindowControl to whoever set the WindowService callback. The
 * engine, the presenter and the listener all work with raw pointers to objects owned here, so the
 * order of the members and of the calls matters.
 */
#include "platform/app/desktop.h"

#include <SDL.h>

#include "platform/app/application.h"
#include "platform/app/window_service.h"
#include "platform/audio/sdl_mixer_audio.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/sdl_window.h"
#include "platform/ui/imgui_ui.h"

namespace platform {

// First in the frame: shows the frame drawn last time, so that it stays
// readable in the back buffer between ticks (screenshots), then polls.
class DesktopBackends::Presenter final : public EngineSystem {
public:
    Presenter(SdlWindow& window, SdlInput& input) : window_(window), input_(input) {}
    void OnFrameStart(Engine& engine) override {
        window_.Present();
        input_.OnFrameStart(engine);
    }

private:
    SdlWindow& window_;
    SdlInput& input_;
};

// Adapts SdlWindow to the interface the game uses: requests are passed straight on, and the
// window's bare change signal becomes one that carries the full placement.
class DesktopBackends::WindowControl final : public WindowService {
public:
    explicit WindowControl(SdlWindow& window) : window_(window) {
        // The lambda looks up onPlacementChanged at each change, so the game may set, replace or
        // clear its callback at any time. It captures this, which is why the destructor has to
        // unhook it.
        window_.onPlacementChanged = [this] {
            if (onPlacementChanged) onPlacementChanged(Placement());
        };
    }
    // The window outlives this object, since DesktopBackends declares window_ first and members
    // are destroyed in reverse. Without the reset, a late change would call into a destroyed
    // object.
    ~WindowControl() override { window_.onPlacementChanged = nullptr; }
    void SetFullscreen(bool fullscreen) override { window_.SetFullscreen(fullscreen); }
    bool IsFullscreen() const override { return window_.IsFullscreen(); }
    void SetWindowedSize(int width, int height) override { window_.SetWindowedSize(width, height); }
    WindowPlacement Placement() const override {
        WindowPlacement p;
        // Reads the windowed size and position even while fullscreen, so a 1280 by 720 window
        // shown fullscreen still reports 1280 by 720, with the mode told apart by the flag.
        p.width = window_.windowedSize().x;
        p.height = window_.windowedSize().y;
        p.x = window_.windowedPosition().x;
        p.y = window_.windowedPosition().y;
        p.hasPosition = true;
        p.fullscreen = window_.IsFullscreen();
        return p;
    }
    glm::ivec2 DisplaySize() const override { return window_.DisplaySize(); }

private:
    SdlWindow& window_;
};

// Defined here because the header only forward-declares several types held by unique_ptr, and
// deleting them needs their full definitions.
DesktopBackends::DesktopBackends() = default;

// Runs before the members are destroyed, so neither global is left pointing at a dead object. A
// service or backend someone else has registered since is left alone. No system is taken off the
// engine here; that is Detach's work.
DesktopBackends::~DesktopBackends() {
    if (audio_ && AudioBackend::Current() == audio_.get()) AudioBackend::SetCurrent(nullptr);
    if (windowControl_ && WindowService::Current() == windowControl_.get()) WindowService::SetCurrent(nullptr);
}

WindowService& DesktopBackends::windowService() { return *windowControl_; }

// The renderer needs the window, and the UI needs both, so the steps cannot be swapped. On an
// early return the unique_ptr destroys whatever was built so far.
std::unique_ptr<DesktopBackends> DesktopBackends::Create(const DesktopOptions& options, std::string* error) {
    // A click on an unfocused window is a click, as a tap is.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());

    // make_unique cannot reach the private constructor, hence the plain new.
    std::unique_ptr<DesktopBackends> d(new DesktopBackends());
    WindowOptions w;
    w.title = options.title;
    w.width = options.width;
    w.height = options.height;
    w.position = options.position;
    w.minWidth = WindowService::kMinWidth;
    w.minHeight = WindowService::kMinHeight;
    w.fullscreen = options.fullscreen;
    w.vsync = options.vsync;
    d->window_ = SdlWindow::Create(w, error);
    if (!d->window_) return nullptr;
    d->renderer_ = GlRenderer::Create(*d->window_, error, options.render);
    if (!d->renderer_) return nullptr;
    d->ui_ = ImGuiUi::Create(*d->window_, *d->renderer_, error);
    if (!d->ui_) return nullptr;
    d->input_ = std::make_unique<SdlInput>(options.input);
    d->input_->SetWindow(d->window_->handle());
    d->input_->onQuit = [] { Application::Quit(0); };
    // The listener captures the objects themselves rather than d, which is moved out to the
    // caller; their addresses do not change with that. The listener belongs to input_, which is
    // destroyed before the UI and the window.
    SdlWindow* window = d->window_.get();
    ImGuiUi* ui = d->ui_.get();
    d->input_->AddListener([window, ui](const SDL_Event& e) {
        window->HandleEvent(e);
        ui->HandleEvent(e);
        // Holding F11 sends repeated key-down events; without the repeat test the window would
        // flip between modes for as long as the key is down.
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11) window->ToggleFullscreen();
    });
    // A failure here leaves audio_ null and the run goes on, so later uses of audio_ in this class
    // test it first.
    if (options.audio) {
        std::string audioError;
        d->audio_ = SdlMixerAudio::Create({}, &audioError);
        if (!d->audio_) Debug::LogWarning("Sound is off: " + audioError);
    }
    d->presenter_ = std::make_unique<Presenter>(*d->window_, *d->input_);
    d->windowControl_ = std::make_unique<WindowControl>(*d->window_);
    return d;
}

void DesktopBackends::Attach(Engine& engine) {
    engine_ = &engine;
    // Remembered so that Detach can tell a state made here, which it removes, from one that was
    // already there, which it leaves registered.
    attachedInput_ = InputState::Current();
    if (!attachedInput_) {
        ownedInput_ = std::make_unique<InputState>();
        attachedInput_ = ownedInput_.get();
    }
    input_->SetTarget(attachedInput_);
    engine.RemoveSystem(attachedInput_);
    engine.AddSystem(presenter_.get());
    engine.AddSystem(attachedInput_);
    engine.AddSystem(renderer_.get());
    engine.AddSystem(ui_.get());
    WindowService::SetCurrent(windowControl_.get());
    if (audio_) {
        AudioBackend::SetCurrent(audio_.get());
        // AudioListener tells the backend only when the pause changes, so a pause set before this
        // backend became current has to be handed over now.
        audio_->SetGlobalPause(AudioListener::pause());
        engine.AddSystem(audio_.get());
    }
}

void DesktopBackends::Detach(Engine& engine) {
    if (WindowService::Current() == windowControl_.get()) WindowService::SetCurrent(nullptr);
    engine.RemoveSystem(presenter_.get());
    engine.RemoveSystem(renderer_.get());
    engine.RemoveSystem(ui_.get());
    if (audio_) {
        engine.RemoveSystem(audio_.get());
        if (AudioBackend::Current() == audio_.get()) AudioBackend::SetCurrent(nullptr);
    }
    if (ownedInput_ && attachedInput_ == ownedInput_.get()) engine.RemoveSystem(attachedInput_);
    input_->SetTarget(nullptr);
    attachedInput_ = nullptr;
    // With no engine, Screenshot skips drawing and writes what the renderer already has.
    engine_ = nullptr;
}

RenderBackend& DesktopBackends::render() { return *renderer_; }

bool DesktopBackends::Screenshot(const std::string& path) {
    // In normal running the last tick has already drawn the frame. On request it is drawn now, the
    // UI after the scene so that it lies on top.
    if (renderer_->drawOnRequest && engine_) {
        renderer_->Draw();
        ui_->Draw(*engine_);
    }
    return renderer_->Screenshot(path);
}

// Both flags change together, because Screenshot tests only the renderer's and then draws both
// layers.
void DesktopBackends::SetDrawOnRequest(bool onRequest) {
    renderer_->drawOnRequest = onRequest;
    ui_->drawOnRequest = onRequest;
}

double DesktopBackends::PaceFrame(int targetFps) { return window_->PaceFrame(targetFps); }

}  // namespace platform
