#pragma once
// A panel that hides itself a fixed time after each activation, and restores
// normal game speed when it appears.
#include "platform/core/component.h"

namespace frontend {

class scriptToClose : public platform::Behaviour {
public:
    /// Seconds of scaled time the panel stays up.
    float timeMax = 2.49f;
    /// Seconds since the last activation.
    float currentTime = 1;

    /// Re-arms the timer: time scale 1, timeMax 2.49, currentTime 0.
    void OnEnable() override;
    void Update() override;
    /// Hides the panel now.
    void closeFunction();
};

}  // namespace frontend
