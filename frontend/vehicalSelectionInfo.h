#pragma once
// One vehicle of the vehicle panel, as the scene sets it up. Its index in
// VehicalSelectionController::vehicals keys its ownership and selection in
// the progress store and picks its preview under Busses.
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace frontend {

struct vehicalSelectionInfo {
    platform::Ref<platform::GameObject> vehical;  // not used by the panel
    /// Lock marker; hidden once the vehicle is bought.
    platform::Ref<platform::GameObject> locked;
    platform::Ref<platform::GameObject> selectBtn;
    platform::Ref<platform::GameObject> selectedBtn;
    platform::Ref<platform::GameObject> buyBtn;
    /// Label of buyBtn; "{##}" in it is replaced by the price.
    platform::Ref<platform::Text> buyText;
    /// Price in cash; deducted truncated toward zero.
    float unlockCash = 500;
    // Handling values carried with the record; not used by the panel.
    float maxSteeringAngle = 40;  // degrees
    float clutchInertia = 0.5f;
    float maxSpeed = 160;  // km/h
};

}  // namespace frontend
