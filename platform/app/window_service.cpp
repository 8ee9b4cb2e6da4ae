/*
 * Holds the current window service as a plain pointer, which it does not own.
 */
#include "platform/app/window_service.h"

namespace platform {
namespace {
WindowService* g_window = nullptr;
}  // namespace

WindowService* WindowService::Current() { return g_window; }
void WindowService::SetCurrent(WindowService* service) { g_window = service; }

}  // namespace platform
