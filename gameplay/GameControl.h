#pragma once
// The bridge between the HUD's controls and the vehicle-and-character
// package. The static input values are the package's own TouchControls
// (these fields are references to them), so a button press is seen by the
// vehicles and the walking character at their next step. Besides the
// pass-through operations it owns getting in and out with a 3-second lock
// (leaving counts a snatch), throwing a caught pedestrian (counts a
// catch-and-throw) and cycling the vehicle camera's views.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/vehicles/character.h"
#include "platform/vehicles/controls.h"
#include "platform/vehicles/traffic.h"
#include "platform/vehicles/vehicle_entry.h"

namespace gameplay {

/// Where the package takes the player's input from: simple = its own keys
/// and axes, touch = the static values below. There is no value 0.
using ControlMode = platform::vehicles::ControlMode;

class GameControl : public platform::Behaviour {
    using Controls = platform::vehicles::TouchControls;

public:
    /// The bridge; set when it is created.
    static inline platform::Ref<GameControl> manager;

    // The package's control statics under the names the HUD bridge uses.
    /// Throttle, -1..1; used when not 0.
    static inline float& accelFwd = Controls::accelFwd;
    /// Reverse pedal; the throttle while accelFwd is 0.
    static inline float& accelBack = Controls::accelBack;
    /// Steering target, -1 (left) .. 1 (right).
    static inline float& steerAmount = Controls::steerAmount;
    static inline bool& shift = Controls::shift;
    /// Handbrake held.
    static inline bool& brake = Controls::brake;
    /// The player wants to be in a vehicle.
    static inline bool& driving = Controls::driving;
    // One-shot requests, consumed by the walking character.
    static inline bool& jump = Controls::jump;
    static inline bool& Punching = Controls::Punching;
    static inline bool& hold = Controls::hold;
    static inline bool& Catching = Controls::Catching;
    /// A pedestrian is held: the catch button then throws.
    static inline bool& catched = Controls::catched;

    /// Input source of the package; applied every frame.
    ControlMode controlMode = ControlMode::simple;
    /// The get-in button; the package's door zones show and hide it.
    platform::Ref<platform::GameObject> getInVehicle;
    /// Taken from the traffic manager before the first frame when not set.
    platform::Ref<platform::vehicles::VehicleCamera> vehicleCamera;
    /// Seconds until the next get-in or get-out is accepted.
    float drivingTimer = 0;
    /// Thrown-pedestrian templates, indexed by throw index.
    std::vector<platform::Prefab> AllPublic;
    /// The pedestrian most recently thrown.
    platform::Ref<platform::GameObject> InstantiatedPublic;
    /// Carry point on the player: throws start at its position; its children
    /// are the carried figures.
    platform::Ref<platform::Transform> ParentObj;
    /// The player's walking character (throw direction and "throw" state);
    /// taken from the traffic manager's player when not set.
    platform::Ref<platform::vehicles::WalkingCharacter> player;
    /// The package's door-zone handling; with `startVehicle`, the player is
    /// seated in that vehicle before the first frame (else starts on foot).
    platform::Ref<platform::vehicles::VehicleEntry> vehicleEntry;
    platform::Ref<platform::vehicles::Vehicle> startVehicle;
    /// The get-out button: shown while the player is seated; optional.
    platform::Ref<platform::GameObject> getOutVehicle;

    /// The throw index of pedestrian kind `publicHold`: 1, 2 and 5 for kinds
    /// 1 to 3, 3 and 4 for kinds 4 and 5, 0 for anything else.
    static int ThrowIndex(int publicHold);

    // Button operations.
    void VehicleAccelForward(float amount);
    void VehicleAccelBack(float amount);
    void VehicleSteer(float amount);
    void VehicleHandBrake(bool HBrakeing);
    void VehicleShift(bool Shifting);
    /// Accepted only when the lock is at 0; starts the 3-second lock.
    void GetInVehicle();
    /// Accepted only when the lock is at 0; counts one snatch, starts the lock.
    void GetOutVehicle();
    void Jumping();
    void Punchbtn();
    void Holdbtn();
    /// Throws the held pedestrian, or asks the character to grab one.
    void CatchingBTN();
    /// Next vehicle camera view: 0, 1, ... n, then 0 again.
    void CameraSwitch();

    /// Throws the held pedestrian and counts one catch-and-throw.
    void ThrowCathedPublic();
    /// Creates a thrown copy of AllPublic[type] at the carry point, sends it
    /// flying along the character's forward direction and knocks it down.
    void PublicInstantiate(int type);
    void destroyafterInstantiate(platform::GameObject* obj);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    platform::vehicles::WalkingCharacter* Character();
    void ShowGetOut();
    // The get-out button follows the seat the moment it changes (a change
    // made on a physics step is then seen on the next one).
    void OnSeatChanged(bool seated);
    platform::Ref<platform::vehicles::VehicleEntry> listenedTo_;
};

}  // namespace gameplay
