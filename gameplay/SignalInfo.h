#pragma once
// One traffic light's three lamp objects; shows one of them on request.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace gameplay {

class SignalInfo : public platform::Behaviour {
public:
    enum class SignalLightType : int { RED = 0, YELLOW = 1, GREEN = 2 };

    platform::Ref<platform::GameObject> red;
    platform::Ref<platform::GameObject> yellow;
    platform::Ref<platform::GameObject> green;

    /// Hides the three lamps, then shows the one of `sType`; any other value
    /// leaves all three hidden.
    void onLight(SignalLightType sType);
};

}  // namespace gameplay
