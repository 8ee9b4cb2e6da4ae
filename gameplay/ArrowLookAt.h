#pragma once
// The guidance arrow: what it points at. Turning to face the target and
// hiding itself belong to the trigger and checkpoint layer.
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"

namespace gameplay {

class ArrowLookAt : public platform::Behaviour {
public:
    /// The arrow; set when it is created.
    static inline platform::Ref<ArrowLookAt> instance;
    /// What the arrow points at while the current leg's checkpoints are shown.
    platform::Ref<platform::Transform> Target;

    void Awake() override;
};

}  // namespace gameplay
