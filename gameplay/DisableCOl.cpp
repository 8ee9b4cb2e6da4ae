/*
 * Start switches off the zones that are set; later, Update polls them once per frame, and one
 * found enabled gets a coroutine that disables it.
 */
#include "gameplay/DisableCOl.h"

namespace gameplay {

void DisableCOl::Start() {
    for (auto& zone : PunchCOllider)
        if (zone) zone->SetEnabled(false);
}

void DisableCOl::Update() {
    for (auto& zone : PunchCOllider)
        if (zone && zone->IsEnabled()) StartCoroutine(SwitchOff(zone, time));
}

platform::Routine DisableCOl::SwitchOff(platform::Ref<platform::SphereCollider> zone, float seconds) {
    co_await platform::WaitForSeconds{seconds};
    if (zone) zone->SetEnabled(false);
}

}  // namespace gameplay
