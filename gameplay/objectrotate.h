#pragma once
// Spins its object about its own up axis; showing it restores normal game
// speed (it decorates panels shown while the game is paused).
#include "platform/core/component.h"

namespace gameplay {

class objectrotate : public platform::Behaviour {
public:
    /// Degrees per frame.
    float speed = 5;

    void OnEnable() override;
    void Start() override;
    void Update() override;
};

}  // namespace gameplay
