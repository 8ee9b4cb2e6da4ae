#pragma once
// What the game may ask of its window while it runs: the mode (windowed or
// borderless fullscreen on the current display) and the windowed size. The
// desktop backends register one while their window is open; headless runs
// have none, so callers check Current() first. Sizes are window points.
#include <functional>

#include <glm/glm.hpp>

namespace platform {

/// Where a window is and how it shows: its windowed size and position (kept
/// while fullscreen, so leaving fullscreen returns there) and its mode.
struct WindowPlacement {
    int width = 1280;
    int height = 720;
    /// Top-left corner on the desktop; meaningful only when hasPosition.
    int x = 0;
    int y = 0;
    bool hasPosition = false;
    bool fullscreen = false;

    bool operator==(const WindowPlacement&) const = default;
};

class WindowService {
public:
    virtual ~WindowService() = default;

    virtual void SetFullscreen(bool fullscreen) = 0;
    virtual bool IsFullscreen() const = 0;
    /// The windowed size; applied at once when windowed, else kept for
    /// when fullscreen is left.
    virtual void SetWindowedSize(int width, int height) = 0;
    /// The windowed placement and the mode, as a run should restore them.
    virtual WindowPlacement Placement() const = 0;
    /// The usable area of the window's display, points.
    virtual glm::ivec2 DisplaySize() const = 0;

    /// Called after the window changed its size, position or mode, whoever
    /// changed it (the player, the window manager, F11, a request).
    std::function<void(const WindowPlacement&)> onPlacementChanged;

    /// Smallest window the game lays itself out for.
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 576;

    static WindowService* Current();
    static void SetCurrent(WindowService* service);
};

}  // namespace platform
