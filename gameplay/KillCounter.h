#pragma once
// On a level won by killing every enemy, how many are down out of how
// many ("2 / 5"); hidden on every other level.
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace gameplay {

class KillCounter : public platform::Behaviour {
public:
    platform::Ref<platform::GameObject> display;
    platform::Ref<platform::Text> value;

    void LateUpdate() override;
};

}  // namespace gameplay
