/*
 * Copies the speed of the entered vehicle to a label and a bar, and hides the display when there
 * is none.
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
    if (platform::Text* t = value.Get()) {
        // Written when the whole km/h change.
        const int shown = static_cast<int>(std::lround(kmh));
        // Also rewritten when the label is another object or its text was changed elsewhere.
        if (t != shownOn_.Get() || shown != shown_ || t->text != shownText_) {
            shownText_ = std::to_string(shown);
            t->text = shownText_;
            shownOn_ = t;
            shown_ = shown;
        }
    }
    if (platform::Image* b = bar.Get()) {
        // Metres per second to km/h: 50 becomes 180, so 90 km/h fills half. The minimum of 1
        // prevents division by zero.
        const float top = std::max(1.0f, vehicle->desc.topSpeed * 3.6f);
        b->fillAmount = std::clamp(kmh / top, 0.0f, 1.0f);
    }
}

}  // namespace gameplay
