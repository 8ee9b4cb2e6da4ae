#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, the
// fullscreen toggle, buffer swaps and frame pacing. With no display SDL
// picks its offscreen driver, which renders through Mesa's llvmpipe.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

struct SDL_Window;
union SDL_Event;

namespace platform {

/// How the window opens. Sizes are window points (pixels on ordinary
/// displays).
struct WindowOptions {
    std::string title = "citybus";
    int width = 1280;
    int height = 720;
    /// Top-left corner on the desktop; centred when unset or when no
    /// display shows the window's middle there.
    std::optional<glm::ivec2> position;
    /// The window cannot be made smaller (points).
    int minWidth = 1024;
    int minHeight = 576;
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

    /// The windowed size: applied now when windowed, else when fullscreen
    /// is left. Clamped to the minimum and the display.
    void SetWindowedSize(int width, int height);
    /// Size and position of the window when windowed (kept while fullscreen).
    glm::ivec2 windowedSize() const { return windowedSize_; }
    glm::ivec2 windowedPosition() const { return windowedPosition_; }
    /// Usable area of the window's display, points.
    glm::ivec2 DisplaySize() const;
    /// Called after a size, position or mode change, whoever made it.
    std::function<void()> onPlacementChanged;

    /// Window events (size, position, fullscreen by the window manager).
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
    glm::ivec2 windowedSize_{1280, 720};
    glm::ivec2 windowedPosition_{0, 0};
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextFrame_{};
    Clock::time_point lastPace_{};
};

}  // namespace platform
