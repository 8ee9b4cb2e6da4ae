#pragma once
// Keeps the mixer at the player's volumes (GameSettings): the master volume
// on the listener, music and effects on the sound manager's two sources.
// Lives beside the sound manager for the whole run; a volume changed in the
// options is heard from the next frame.
#include "platform/core/component.h"

namespace frontend {

class SoundLevels : public platform::Behaviour {
public:
    void Start() override;
    void LateUpdate() override;
};

}  // namespace frontend
