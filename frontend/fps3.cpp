#include "frontend/fps3.h"

#include <cmath>

#include "platform/core/engine.h"

namespace frontend {

void fps3::Start() { StartCoroutine(Measure()); }

platform::Routine fps3::Measure() {
    depth_ = 2;
    depthSet_ = true;
    platform::GUI::SetDepth(depth_);
    while (true) {
        // Real-time waits: a scaled wait begun while the game runs would
        // never end once it pauses (time scale 0), leaving the last rate on
        // screen instead of "Pause" for the whole pause.
        if (platform::Time::timeScale() != 1.0f) {
            label = "Pause";
            co_await platform::WaitForSecondsRealtime{0.5f};
        } else {
            co_await platform::WaitForSecondsRealtime{0.1f};
            const float dt = platform::Time::deltaTime();
            if (dt > 0) count = 1.0f / dt;
            // Halves to even, as the default rounding mode does.
            label = "FPS :" + std::to_string(static_cast<long long>(std::nearbyint(count)));
            co_await platform::WaitForSecondsRealtime{0.5f};
        }
    }
}

void fps3::OnGUI() {
    if (depthSet_) platform::GUI::SetDepth(depth_);
    platform::GUI::DrawLabel(recc, label, gui1);
}

}  // namespace frontend
