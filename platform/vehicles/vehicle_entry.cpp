/*
 * Refresh runs on both frames and physics steps: it prunes the door zones, updates the offer and,
 * on physics steps only, acts on TouchControls::driving through SeatIn and GetOut. The vehicle
 * reference is the seated state, and the newest zone decides which vehicle is offered. Code that
 * calls SeatIn directly needs `driving` to be true by the next physics step, or that step takes
 * the player out again.
 */
#include "platform/vehicles/vehicle_entry.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/vehicles/traffic.h"

namespace platform::vehicles {

void VehicleEntry::DoorZoneEntered(Collider* zone) {
    for (auto& z : zones_)
        if (z.Get() == zone) return;
    zones_.emplace_back(zone);
}

void VehicleEntry::DoorZoneExited(Collider* zone) {
    std::erase_if(zones_, [&](const Ref<Collider>& z) { return !z || z.Get() == zone; });
}

void VehicleEntry::Offer(bool offered) {
    // The button and the event change only on a transition, although Refresh calls this every
    // time.
    if (offered == offered_) return;
    offered_ = offered;
    if (GameObject* b = getInButton.Get()) b->SetActive(offered);
    getInAvailableChanged.Raise(offered);
}

void VehicleEntry::Update() { Refresh(false); }
void VehicleEntry::FixedUpdate() { Refresh(true); }

void VehicleEntry::Refresh(bool step) {
    // A zone whose object went away (or whose collider was switched off) no longer counts.
    std::erase_if(zones_, [](const Ref<Collider>& z) { return !z || !z->isActiveAndEnabled(); });
    if (vehicle_ && !vehicle_->gameObject()->activeInHierarchy()) GetOut();
    Vehicle* inZone = nullptr;
    // The newest zone wins; leaving it brings back the offer of an older zone the player still
    // stands in.
    if (!zones_.empty()) inZone = zones_.back()->GetComponentInParent<Vehicle>();
    const bool offered = !seated() && inZone && TouchControls::allowEntering && character;
    Offer(offered);
    if (!step) return;
    if (offered && TouchControls::driving) SeatIn(inZone);
    else if (seated() && !TouchControls::driving) GetOut();
}

bool VehicleEntry::SeatIn(Vehicle* v) {
    WalkingCharacter* ch = character.Get();
    if (!ch || !v) return false;
    // Changing vehicles parks the old one first, so listeners get false and then true.
    if (seated()) GetOut();
    GameObject* body = ch->gameObject();
    ch->Stop();
    body->transform()->SetParent(v->transform(), true);
    body->transform()->SetLocalPosition(v->desc.chassisCenter);
    body->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    body->SetActive(false);
    // Both drivers write the vehicle's input, so the AI must stop before the player takes over.
    if (auto* ai = v->GetComponent<TrafficDriver>()) ai->SetEnabled(false);
    auto* driver = v->GetComponent<PlayerDriver>();
    if (!driver) driver = v->gameObject()->AddComponent<PlayerDriver>();
    driver->seated = true;
    v->parked = false;
    vehicle_ = v;
    // After getting out, a new DoorZoneEntered call is needed before the get-in is offered again.
    zones_.clear();
    Offer(false);
    if (VehicleCamera* cam = vehicleCamera.Get()) cam->target = v->transform();
    seatedChanged.Raise(true);
    return true;
}

void VehicleEntry::GetOut() {
    Vehicle* v = vehicle_.Get();
    // Cleared first, so seated() is already false when listeners are called.
    vehicle_ = nullptr;
    WalkingCharacter* ch = character.Get();
    if (v) {
        if (auto* driver = v->GetComponent<PlayerDriver>()) driver->seated = false;
        v->input = VehicleInput{};
        v->parked = true;
    }
    if (ch) {
        GameObject* body = ch->gameObject();
        glm::vec3 exit = body->transform()->position();
        glm::quat facing = body->transform()->rotation();
        if (v) {
            // For a chassis 1.8 m wide and 4.2 m long this is 1.8 m to the left and 0.84 m ahead
            // of the origin.
            const glm::vec3 local(-(v->desc.chassisSize.x * 0.5f + 0.9f), 0, v->desc.chassisSize.z * 0.2f);
            exit = v->transform()->TransformPoint(local);
            // The height comes from the vehicle's origin, so a tilted vehicle does not put the
            // character below or high above it.
            exit.y = v->transform()->position().y + 0.05f;
            const glm::vec3 f = v->transform()->forward();
            facing = glm::angleAxis(std::atan2(f.x, f.z), glm::vec3(0, 1, 0));
        }
        body->transform()->SetParent(nullptr, true);
        body->transform()->SetPositionAndRotation(exit, facing);
        body->SetActive(true);
        if (VehicleCamera* cam = vehicleCamera.Get()) cam->target = body->transform();
    }
    seatedChanged.Raise(false);
}

}  // namespace platform::vehicles
