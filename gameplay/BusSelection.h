#pragma once
// Holds one model per vehicle of the shop as its children; the one for the
// stored selected vehicle is the model the player drives.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace gameplay {

class BusSelection : public platform::Behaviour {
public:
    /// Set when created.
    static inline platform::Ref<BusSelection> Instance;

    /// The child whose index is the stored selected vehicle, or nullptr (an
    /// error line) when there is no such child.
    platform::GameObject* ChangeVehicle();

    void Awake() override;
};

}  // namespace gameplay
