/*
 * Asks the platform for 300 frames per second at Start.
 */
#include "frontend/targetFrameRate.h"

#include "platform/app/application.h"

namespace frontend {

void targetFrameRate::Start() { platform::Application::SetTargetFrameRate(300); }

}  // namespace frontend
