/*
 * Turns the stored vehicle choice into one of this object's child models. ChangeVehicle only
 * returns the model; activating it is left to the caller.
 */
#include "gameplay/BusSelection.h"

#include <string>

#include "frontend/PlayerPrefz.h"
#include "platform/core/debug.h"
#include "platform/core/transform.h"

namespace gameplay {

void BusSelection::Awake() { Instance = this; }

platform::GameObject* BusSelection::ChangeVehicle() {
    const int selected = frontend::PlayerPrefz::GetSelectedVehicleAmong(transform()->childCount());
    // With no children, no index passes this test, so the error line and nullptr follow.
    if (selected >= 0 && selected < transform()->childCount()) return transform()->GetChild(selected)->gameObject();
    platform::Debug::LogError("BusSelection: selected vehicle " + std::to_string(selected) + " has no model (" +
                              std::to_string(transform()->childCount()) + " models)");
    return nullptr;
}

}  // namespace gameplay
