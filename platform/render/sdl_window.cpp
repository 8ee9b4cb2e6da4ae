#include "platform/render/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

#include "platform/core/debug.h"

namespace platform {
namespace {

// Under AddressSanitizer, keeps every shared library loaded until the process
// ends. The software GL driver is unloaded when the window closes, and the
// leak report at exit could then name neither its frames nor its library, so
// the suppressions file (tools/lsan.supp) could not tell its leaks from ours.
void KeepLibrariesLoadedForLeakReports() {
#if defined(__SANITIZE_ADDRESS__)
    // Names first: dlopen may not be called while the loader's list is walked.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Already loaded, so this only marks each one never to be unloaded.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Create(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<SdlWindow>();
    };
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("SDL video could not start: ") + SDL_GetError());
    w->videoInitialised_ = true;

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int width = options.width > 0 ? options.width : 1280;
    const int height = options.height > 0 ? options.height : 720;
    // A remembered corner counts only while some display still shows the
    // window's middle (a monitor may have gone since).
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (options.position) {
        const SDL_Point middle{options.position->x + width / 2, options.position->y + height / 2};
        for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_PointInRect(&middle, &bounds)) {
                x = options.position->x;
                y = options.position->y;
                break;
            }
        }
    }
    w->window_ = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
    if (!w->window_) return fail(std::string("window could not be created: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(w->window_, options.minWidth, options.minHeight);
    w->fullscreen_ = options.fullscreen;
    w->windowedSize_ = {width, height};
    SDL_GetWindowPosition(w->window_, &w->windowedPosition_.x, &w->windowedPosition_.y);

    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) return fail(std::string("OpenGL 3.3 core context could not be created: ") + SDL_GetError());
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Every process that opens a window, the game's or a test's.
    KeepLibrariesLoadedForLeakReports();

    if (options.vsync) {
        // Adaptive first (late frames tear instead of halving the rate).
        w->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
        if (!w->vsync_) Debug::Log("Vsync is not available; frames are paced by the clock");
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    Debug::Log("Window " + std::to_string(w->Width()) + "x" + std::to_string(w->Height()) + " on the " +
               w->videoDriver() + " video driver");
    return w;
}

SdlWindow::~SdlWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string SdlWindow::videoDriver() const {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "none";
}

int SdlWindow::Width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}
int SdlWindow::Height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}
int SdlWindow::DrawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}
int SdlWindow::DrawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void SdlWindow::SetFullscreen(bool fullscreen) {
    if (fullscreen == fullscreen_) return;
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Debug::LogWarning(std::string("Fullscreen could not be ") + (fullscreen ? "entered: " : "left: ") +
                          SDL_GetError());
        return;
    }
    fullscreen_ = fullscreen;
    // Back in a window: where it was, at the size it had.
    if (!fullscreen) SDL_SetWindowSize(window_, windowedSize_.x, windowedSize_.y);
    if (onPlacementChanged) onPlacementChanged();
}

void SdlWindow::HandleEvent(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(window_)) return;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // The window manager may change the mode behind our back (a
            // maximise gesture, a desktop shortcut); keep the flag true to
            // the window.
            fullscreen_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
            const Uint32 flags = SDL_GetWindowFlags(window_);
            if (!fullscreen_ && !(flags & SDL_WINDOW_MAXIMIZED)) windowedSize_ = {Width(), Height()};
            if (onPlacementChanged) onPlacementChanged();
            break;
        }
        case SDL_WINDOWEVENT_MOVED:
            if (!fullscreen_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED)) {
                windowedPosition_ = {event.window.data1, event.window.data2};
                if (onPlacementChanged) onPlacementChanged();
            }
            break;
        default: break;
    }
}

glm::ivec2 SdlWindow::DisplaySize() const {
    SDL_Rect r;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayUsableBounds(display, &r) == 0 && r.w > 0 && r.h > 0) return {r.w, r.h};
    return {Width(), Height()};
}

void SdlWindow::SetWindowedSize(int width, int height) {
    const glm::ivec2 display = DisplaySize();
    width = std::clamp(width, 320, std::max(320, display.x));
    height = std::clamp(height, 180, std::max(180, display.y));
    windowedSize_ = {width, height};
    if (!fullscreen_) {
        SDL_RestoreWindow(window_);
        SDL_SetWindowSize(window_, width, height);
    }
    if (onPlacementChanged) onPlacementChanged();
}

void SdlWindow::Present() {
    if (!framePending_) return;
    framePending_ = false;
    SDL_GL_SwapWindow(window_);
}

int SdlWindow::displayRefreshRate() const {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

double SdlWindow::PaceFrame(int targetFps) {
    const Clock::time_point now = Clock::now();
    // The display's rate is what vsync gives; only pace when swaps do not
    // wait or a different rate is asked for.
    int fps = targetFps;
    if (fps <= 0) fps = vsync_ ? 0 : displayRefreshRate();
    if (fps > 0) {
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        if (nextFrame_ == Clock::time_point{}) nextFrame_ = now;
        nextFrame_ += period;
        // A frame a little late is made up by the next; after a long stall
        // start afresh instead of racing to catch up.
        if (nextFrame_ < now - period) nextFrame_ = now;
        if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
    }
    const Clock::time_point after = Clock::now();
    const double seconds =
        lastPace_ == Clock::time_point{} ? 1.0 / 60.0 : std::chrono::duration<double>(after - lastPace_).count();
    lastPace_ = after;
    return std::clamp(seconds, 0.0, 0.25);
}

}  // namespace platform
