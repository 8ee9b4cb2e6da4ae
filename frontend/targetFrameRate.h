#pragma once
// Asks the platform for a high frame rate once, before the first frame.
#include "platform/core/component.h"

namespace frontend {

class targetFrameRate : public platform::Behaviour {
public:
    /// Requests 300 frames per second.
    void Start() override;
};

}  // namespace frontend
