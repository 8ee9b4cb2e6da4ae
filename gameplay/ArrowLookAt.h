#pragma once
// The guidance arrow: points at the next goal. While the current leg's
// checkpoint chain is shown it faces `Target` (the next checkpoint, the
// parking point or an enemy); otherwise it faces the leg's vehicle, or hides
// itself when the level lists none, until TurnOnArrow shows it again. A
// target that has been removed leaves the arrow where it was pointing.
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

    /// Carries the arrow along at `followOffset` (world metres) above it,
    /// when set: the player, on foot or seated.
    platform::Ref<platform::Transform> follow;
    glm::vec3 followOffset{0, 4, 0};

    /// Shows the arrow.
    void TurnOnArrow();
    /// Where the arrow is pointing now (its Target or the leg's vehicle),
    /// or nullptr when it points nowhere.
    platform::Transform* PointedAt() const;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
};

}  // namespace gameplay
