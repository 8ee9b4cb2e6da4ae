#pragma once
// The speed of the vehicle the player sits in, in km/h, shown only while
// seated; also a bar filled to the share of the vehicle's top speed.
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "platform/vehicles/vehicle_entry.h"

namespace gameplay {

class Speedometer : public platform::Behaviour {
public:
    platform::Ref<platform::vehicles::VehicleEntry> entry;
    /// The display shown while seated (holds the texts).
    platform::Ref<platform::GameObject> display;
    platform::Ref<platform::Text> value;
    /// Filled horizontally to speed / top speed; optional.
    platform::Ref<platform::Image> bar;

    void LateUpdate() override;

private:
    platform::Ref<platform::Text> shownOn_;  // the label as last written
    int shown_ = 0;
    std::string shownText_;
};

}  // namespace gameplay
