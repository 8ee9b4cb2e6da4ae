#pragma once
// Vehicles on Bullet's raycast vehicle: a chassis Rigidbody (on the same
// object, with its colliders) and wheels that are suspension rays. The
// vehicle is not its driver: drivers (PlayerDriver, TrafficDriver, a bot)
// write `input` in FixedUpdate and the vehicle applies it just before each
// physics step. Units: metres, seconds, kilograms; forward is +Z, right +X.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/physics.h"
#include "platform/vehicles/controls.h"

class btRaycastVehicle;
class btVehicleRaycaster;

namespace platform::vehicles {

struct WheelDesc {
    /// Where the suspension is attached, in the vehicle object's frame.
    glm::vec3 position{0};
    bool steered = false;
    bool driven = false;
    /// Locked by the handbrake.
    bool handbraked = false;
};

/// Tuning of one kind of vehicle. Forces are given as accelerations of the
/// whole vehicle so that one desc scales with its mass.
struct VehicleDesc {
    float mass = 1200;
    /// Chassis collision box (full extents) and its centre, object frame.
    glm::vec3 chassisSize{1.8f, 1.0f, 4.2f};
    glm::vec3 chassisCenter{0, 0.8f, 0};
    /// Local centre of mass; low for stability.
    glm::vec3 centerOfMass{0, 0.35f, 0};
    std::vector<WheelDesc> wheels;
    float wheelRadius = 0.35f;
    float suspensionRestLength = 0.35f;
    /// Spring rate per unit of vehicle mass (1/s²); a quarter of g / stiffness
    /// is how far a four-wheeled vehicle sinks at rest.
    float suspensionStiffness = 25;
    float suspensionCompression = 2.5f;
    float suspensionRelaxation = 4.0f;
    /// Tyre grip (Bullet's friction slip); lower rear grip under the handbrake.
    float frictionSlip = 2.5f;
    float handbrakeFrictionSlip = 0.9f;
    float rollInfluence = 0.1f;
    /// m/s² from the engine at rest, fading to 0 at top speed.
    float acceleration = 4.0f;
    float boostFactor = 1.6f;
    /// m/s² of the service brake at full pedal, and of the handbrake.
    float braking = 9.0f;
    float handbraking = 6.0f;
    /// Rolling resistance when no pedal is pressed, m/s².
    float coastDeceleration = 0.4f;
    /// m/s.
    float topSpeed = 30;
    float reverseTopSpeed = 8;
    /// Degrees at full lock, and full locks per second the steering moves.
    float maxSteerAngle = 35;
    float steerSpeed = 2.5f;
    /// Fraction of full lock left at top speed (steering gets finer with speed).
    float highSpeedSteerFactor = 0.35f;

    static VehicleDesc Car();
    static VehicleDesc Bus();
    static VehicleDesc Bike();
};

/// The vehicle physics. Abstract: a scene uses Car or Bike.
class Vehicle : public Behaviour, public PhysicsStepListener {
public:
    ~Vehicle() override;

    VehicleDesc desc;
    /// Written by the driver each step.
    VehicleInput input;
    /// Kept parked: full handbrake and no drive whatever the input.
    bool parked = false;

    /// Forward speed along the vehicle's +Z, m/s (negative in reverse).
    float forwardSpeed() const;
    /// km/h of |forwardSpeed|.
    float speedKmh() const { return std::abs(forwardSpeed()) * 3.6f; }
    /// Current steering, -1..1 of full lock (it lags the input).
    float steer() const { return steer_; }
    int wheelCount() const { return static_cast<int>(desc.wheels.size()); }
    bool IsWheelOnGround(int index) const;
    int wheelsOnGround() const;
    /// Suspension length of a wheel as last simulated, metres.
    float SuspensionLength(int index) const;
    Rigidbody* body() const { return body_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPrePhysicsStep(float dt) override;
    void OnPostPhysicsStep(float dt) override;

    /// Visual wheel objects turned and spun to match the simulation; optional,
    /// in wheel order. Any beyond the simulated wheels only spin.
    std::vector<Ref<Transform>> wheelVisuals;

protected:
    Vehicle();
    /// Extra work each step after the drive is applied (bike balance).
    virtual void AfterDrive(float /*dt*/) {}

    Rigidbody* body_ = nullptr;
    std::unique_ptr<btVehicleRaycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> raycast_;

private:
    void Build();
    void Teardown();
    void ApplyInput(float dt);
    const Transform* SharedWheelParent(int wheels) const;
    void* builtFor_ = nullptr;  // the Bullet body the raycast vehicle was made for
    PhysicsWorld* world_ = nullptr;
    float steer_ = 0;
    float wheelSpin_[8] = {};
    std::vector<glm::vec3> wheelCentres_;  // this step's, in their shared parent's frame
};

/// Car parts: a four-wheeled car, or a bus when `isBus` is set.
class Car final : public Vehicle {
public:
    Car();
    bool isBus = false;
};

/// Bike parts: two wheels in line; a balance assist keeps it upright and
/// leans the model into turns.
class Bike final : public Vehicle {
public:
    Bike();
    /// How hard the assist rights the bike, 1/s.
    float balanceStrength = 8;
    /// Degrees of visual lean at full lock and speed.
    float maxLean = 25;
    /// The model child leaned in turns; optional.
    Ref<Transform> leanVisual;

protected:
    void AfterDrive(float dt) override;
};

/// The player's hands on a vehicle: in touch mode each step takes the
/// throttle, steering, handbrake and shift from TouchControls; in simple mode
/// from the keyboard (W/S or arrows, A/D, Space handbrake, Left Shift).
/// Drives only while `seated`; otherwise it parks the vehicle.
class PlayerDriver final : public Behaviour {
public:
    bool seated = false;
    void FixedUpdate() override;

private:
    Ref<Vehicle> vehicle_;  // its object's, found once
};

}  // namespace platform::vehicles
