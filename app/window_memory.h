#pragma once
// The window comes back as the player left it: its windowed size, its
// place on the desktop and its mode, kept in the progress store
// (GameSettings::Window) whenever they change. Only runs with a real window
// take part; offscreen pictures keep their fixed size.
#include <optional>
#include <utility>

#include "platform/app/desktop.h"
#include "platform/app/window_service.h"

namespace app {

/// The remembered placement into `options`; `size` (from the command line)
/// overrides the remembered size.
void RestoreWindow(platform::DesktopOptions& options, const std::optional<std::pair<int, int>>& size);
/// Stores the placement now and after every change.
void RememberWindow(platform::WindowService& window);
/// Stops remembering (the store is about to close).
void ForgetWindow(platform::WindowService& window);

}  // namespace app
