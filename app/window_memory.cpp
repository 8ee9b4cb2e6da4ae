/*
 * Copies the stored window placement into the start-up options, then, while the window lives,
 * passes each placement change back to GameSettings. ForgetWindow takes one last reading before it
 * cuts that feed.
 */
#include "app/window_memory.h"

#include "frontend/GameSettings.h"

namespace app {

void RestoreWindow(platform::DesktopOptions& options, const std::optional<std::pair<int, int>>& size) {
    if (const auto placement = frontend::GameSettings::Window()) {
        options.width = placement->width;
        options.height = placement->height;
        // Without a stored position, the options keep the one they came with.
        if (placement->hasPosition) options.position = glm::ivec2(placement->x, placement->y);
        options.fullscreen = placement->fullscreen;
    }
    // Applied second so that it wins; position and fullscreen still come from the store.
    if (size) {
        options.width = size->first;
        options.height = size->second;
    }
}

void RememberWindow(platform::WindowService& window) {
    frontend::GameSettings::SetWindow(window.Placement());
    window.onPlacementChanged = [](const platform::WindowPlacement& p) { frontend::GameSettings::SetWindow(p); };
}

void ForgetWindow(platform::WindowService& window) {
    frontend::GameSettings::SetWindow(window.Placement());
    window.onPlacementChanged = nullptr;
}

}  // namespace app
