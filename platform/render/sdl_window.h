#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, the
// fullscreen toggle, buffer swaps and frame pacing. With no display SDL
// picks its offscreen driver, which renders through Mesa's llvmpipe.
#include <chrono>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace platform {

/// How the window opens. Sizes are window points (pixels on ordinary
/// displays).
struct WindowOptions {
    std::string title = "citybus";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool resizable = true;
    /// Swap with the display's refresh; falls back to paced frames when the
    /// driver refuses.
    bool vsync = true;
};

class SdlWindow {
public:
    /// Initialises SDL's video subsystem and opens the window with a current
    /// GL context; null with the reason in `error` when either fails.
    static std::unique_ptr<SdlWindow> Create(const WindowOptions& options, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* handle() const { return window_; }
    /// The SDL_GLContext; valid for the window's whole life.
    void* glContext() const { return context_; }
    /// "x11", "wayland", "offscreen", ...
    std::string videoDriver() const;

    /// Window size in points (what mouse events and the UI use).
    int Width() const;
    int Height() const;
    /// Framebuffer size in pixels (what GL draws and screenshots read).
    int DrawableWidth() const;
    int DrawableHeight() const;

    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    bool IsFullscreen() const { return fullscreen_; }
    /// True when swaps wait for the display's refresh.
    bool vsync() const { return vsync_; }

    /// Window events (size, fullscreen by the window manager).
    void HandleEvent(const SDL_Event& event);

    /// Marks the back buffer as holding a finished frame.
    void MarkFrameDrawn() { framePending_ = true; }
    bool framePending() const { return framePending_; }
    /// Shows the finished frame, if any. The frame stays readable in the back
    /// buffer until this runs, so screenshots between frames see it whole.
    void Present();

    /// Waits until the next frame is due at `targetFps` frames per second
    /// (-1 or 0: the display's rate, which vsync already gives). Returns the
    /// wall-clock seconds since the previous call, capped at 0.25 s.
    double PaceFrame(int targetFps);
    /// Refresh rate of the window's display, 60 when unknown.
    int displayRefreshRate() const;

private:
    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    bool vsync_ = false;
    bool framePending_ = false;
    bool videoInitialised_ = false;
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextFrame_{};
    Clock::time_point lastPace_{};
};

}  // namespace platform
