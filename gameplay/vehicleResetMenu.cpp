#include "gameplay/vehicleResetMenu.h"

#include "platform/core/engine.h"

namespace gameplay {

// The position is taken on creation, before the first activation moves the
// panel, so that it returns to where the scene placed it.
void vehicleResetMenu::Awake() { startPos = transform()->localPosition(); }

void vehicleResetMenu::OnEnable() {
    platform::Time::SetTimeScale(1);
    transform()->SetLocalPosition(startPos);
}

void vehicleResetMenu::Update() {
    if (!vehicleSelec) {
        report_.Error("vehicleResetMenu on " + gameObject()->name, "vehicleSelec is missing");
        return;
    }
    if (!vehicleSelec->activeSelf()) gameObject()->SetActive(false);
}

}  // namespace gameplay
