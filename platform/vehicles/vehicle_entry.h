#pragma once
// Getting in and out of vehicles. The player's character reports the door
// zones it stands in (triggers tagged "HandleTrigger" on a vehicle); this
// behaviour, on an object that stays active while the player drives, offers
// the get-in button while the player is in a zone and entering is allowed,
// seats the player when TouchControls::driving turns true in a zone, and
// takes the player out beside the vehicle when it turns false.
//
// Seated, the character object is parented to the vehicle and deactivated
// (it follows the vehicle and costs nothing); the vehicle's AI driver is
// switched off and its PlayerDriver on. Out again, the vehicle stays parked.
#include <vector>

#include "platform/core/event.h"
#include "platform/vehicles/character.h"
#include "platform/vehicles/vehicle.h"

namespace platform::vehicles {

class VehicleCamera;

class VehicleEntry final : public Behaviour {
public:
    Ref<WalkingCharacter> character;
    /// Shown while the get-in is offered, hidden otherwise; optional.
    Ref<GameObject> getInButton;
    /// Follows the vehicle while seated and the character on foot; optional.
    Ref<VehicleCamera> vehicleCamera;
    /// Raised with true when the get-in is offered and false when withdrawn.
    Event<bool> getInAvailableChanged;
    /// Raised after the player is seated (true) or out (false).
    Event<bool> seatedChanged;

    bool seated() const { return static_cast<bool>(vehicle_); }
    Vehicle* vehicle() const { return vehicle_.Get(); }
    bool getInAvailable() const { return offered_; }

    void DoorZoneEntered(Collider* zone);
    void DoorZoneExited(Collider* zone);
    /// Seats the player now (level start); false without a character or vehicle.
    bool SeatIn(Vehicle* vehicle);
    /// Takes the player out now, on the vehicle's left side.
    void GetOut();

    /// The offer follows the door zones every frame and step; seating and
    /// unseating follow TouchControls::driving on the physics step (none
    /// while game time is paused), so that the player changes vehicles on
    /// the same step at any frame rate.
    void Update() override;
    void FixedUpdate() override;

private:
    void Refresh(bool step);
    void Offer(bool offered);
    std::vector<Ref<Collider>> zones_;
    Ref<Vehicle> vehicle_;
    bool offered_ = false;
};

}  // namespace platform::vehicles
