#pragma once
// On-screen frame counter: "FPS :60" twice a second, "Pause" while game time
// does not run at normal speed.
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

namespace frontend {

class fps3 : public platform::Behaviour {
public:
    std::string label;
    /// Last measured frames per second.
    float count = 0;
    /// Screen pixels from the top left.
    platform::Rect recc{5, 40, 100, 25};
    platform::GUIStyle gui1;

    void Start() override;
    void OnGUI() override;

private:
    platform::Routine Measure();
    // The depth this counter draws at; the immediate GUI's depth is shared,
    // so it is set again before each draw.
    int depth_ = 0;
    bool depthSet_ = false;
};

}  // namespace frontend
