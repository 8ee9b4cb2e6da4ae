/*
 * Shows or hides the display by whether the entry has a vehicle, then writes its rounded speed and
 * fills the bar.
 */
#include "gameplay/Speedometer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/game_object.h"
#include "platform/vehicles/vehicle.h"

namespace gameplay {

void Speedometer::LateUpdate() {
    platform::vehicles::Vehicle* vehicle = entry ? entry->vehicle() : nullptr;
    if (platform::GameObject* d = display.Get(); d && d->activeSelf() != (vehicle != nullptr)) d->SetActive(vehicle != nullptr);
    if (!vehicle) return;
    const float kmh = vehicle->speedKmh();
    if (platform::Text* t = value.Get()) t->text = std::to_string(static_cast<int>(std::lround(kmh)));
    if (platform::Image* b = bar.Get()) {
        // The factor 3.6 turns metres per second into km/h: 50 gives 180, so 90 km/h fills half.
        // The minimum of 1 rules out dividing by zero.
        const float top = std::max(1.0f, vehicle->desc.topSpeed * 3.6f);
        b->fillAmount = std::clamp(kmh / top, 0.0f, 1.0f);
    }
}

}  // namespace gameplay
