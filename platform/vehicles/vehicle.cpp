/*
 * Simulates wheeled vehicles by hanging Bullet suspension rays under a chassis body and moving the
 * wheel models to match. A driver, such as the player code at the end, writes input and the parked
 * flag; the pre-step callback turns them into steering, engine force and brake per wheel, Bullet
 * simulates, and the post-step callback reads the rays back to place the visuals. The Bullet
 * vehicle is made lazily in the pre-step, and made again when the chassis body changes. Wheel
 * descriptions, Bullet wheels and wheel visuals are matched by index, so their order must agree.
 * The bike adds a balance correction after its drive forces are set.
 */
#include "platform/vehicles/vehicle.h"

#include <algorithm>
#include <cmath>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "platform/core/debug.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/physics/bullet_convert.h"

namespace platform::vehicles {

using bt::ToBt;
using bt::ToGlm;

namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;

// Wheels stand on solid, unmoving things only: the default raycaster also
// hits trigger volumes (a pad on the road lifts the wheels) and bodies such
// as pedestrians, which the chassis should strike instead.
class SolidGroundRaycaster final : public btVehicleRaycaster {
public:
    SolidGroundRaycaster(btDynamicsWorld* world, const btCollisionObject* self) : world_(world), self_(self) {}

    // Bullet calls this per wheel with the segment from the suspension mount to the tyre's lowest
    // reach. A null return means the wheel hangs in the air; otherwise the hit fraction, 0 at the
    // mount and 1 at the far end, is what Bullet turns into suspension length.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Callback final : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            Callback(const btVector3& f, const btVector3& t, const btCollisionObject* s)
                : ClosestRayResultCallback(f, t), self(s) {}
            // Replaces the base test without calling it, so collision groups and masks play no
            // part in what a wheel can stand on.
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                // The ray starts within the vehicle's own body, so without the self check a wheel
                // could rest on its own chassis.
                if (o == self || !o->hasContactResponse()) return false;
                const btRigidBody* rb = btRigidBody::upcast(o);
                // Positive inverse mass marks a dynamic body. Static bodies have 0 and pass, as do
                // collision objects that are not rigid bodies, for which upcast gives null.
                return !(rb && rb->getInvMass() > 0);
            }
        } cb(from, to, self_);
        world_->rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        // What the wheel pushes against: the ground never moves.
        return &btTypedConstraint::getFixedBody();
    }

private:
    btDynamicsWorld* world_;
    const btCollisionObject* self_;
};

// Builds a wheel whose role follows from its axle: front wheels steer, rear wheels take the
// handbrake, and drivenFront picks the axle that gets the engine.
WheelDesc Wheel(glm::vec3 p, bool front, bool drivenFront) {
    WheelDesc w;
    w.position = p;
    w.steered = front;
    w.driven = drivenFront ? front : !front;
    w.handbraked = !front;
    return w;
}

// Two steered front wheels and two driven rear ones, `halfTrack` either side
// of the middle, at height `y`, with axles at `front` and `rear` along Z.
std::vector<WheelDesc> FourWheels(float halfTrack, float y, float front, float rear) {
    // Order is front left, front right, rear left, rear right; wheelVisuals must be filled the
    // same way.
    return {Wheel({-halfTrack, y, front}, true, false), Wheel({halfTrack, y, front}, true, false),
            Wheel({-halfTrack, y, rear}, false, false), Wheel({halfTrack, y, rear}, false, false)};
}

}  // namespace

// ---- VehicleDesc -----------------------------------------------------------

VehicleDesc VehicleDesc::Car() { return {.wheels = FourWheels(0.8f, 0.55f, 1.35f, -1.3f)}; }

// Fields left out keep the defaults of VehicleDesc, for example handbraking at 6. With stiffness
// 20, each of the four springs sinks about 9.81 / 20 / 4 = 0.12 m at rest, well inside the 0.4 m
// rest length.
VehicleDesc VehicleDesc::Bus() {
    return {.mass = 9000,
            .chassisSize = {2.5f, 2.6f, 10.5f},
            .chassisCenter = {0, 1.85f, 0},
            .centerOfMass = {0, 0.6f, 0},
            .wheels = FourWheels(1.1f, 0.8f, 3.6f, -3.3f),
            .wheelRadius = 0.5f,
            .suspensionRestLength = 0.4f,
            .suspensionStiffness = 20,
            .frictionSlip = 2.2f,
            .rollInfluence = 0.05f,
            .acceleration = 2.2f,
            .braking = 7.0f,
            .topSpeed = 22,
            .reverseTopSpeed = 6,
            .maxSteerAngle = 38,
            .steerSpeed = 1.8f};
}

VehicleDesc VehicleDesc::Bike() {
    const float y = 0.5f;
    return {.mass = 220,
            .chassisSize = {0.5f, 0.8f, 1.9f},
            .chassisCenter = {0, 0.75f, 0},
            .centerOfMass = {0, 0.4f, 0},
            .wheels = {Wheel({0, y, 0.75f}, true, false), Wheel({0, y, -0.7f}, false, false)},
            .wheelRadius = 0.33f,
            .suspensionRestLength = 0.25f,
            .suspensionStiffness = 40,
            .suspensionCompression = 3.5f,
            .suspensionRelaxation = 5.0f,
            .frictionSlip = 2.2f,
            .rollInfluence = 0,
            .acceleration = 5.0f,
            .topSpeed = 28,
            .reverseTopSpeed = 3,
            .maxSteerAngle = 28};
}

// ---- Vehicle ---------------------------------------------------------------

Vehicle::Vehicle() = default;
Vehicle::~Vehicle() { Teardown(); }
Car::Car() { desc = VehicleDesc::Car(); }
Bike::Bike() { desc = VehicleDesc::Bike(); }

void Vehicle::Awake() { body_ = GetComponent<Rigidbody>(); }

// Prepares the body and subscribes to physics steps; the Bullet vehicle itself waits for the first
// pre-step, when the chassis body can be looked up.
void Vehicle::OnEnable() {
    if (!body_) body_ = GetComponent<Rigidbody>();
    if (!body_) {
        Debug::LogError("Vehicle on '" + gameObject()->name + "' has no Rigidbody; it will not drive");
        return;
    }
    // Mass and centre of mass reach the body here and nowhere else in this class, while the drive
    // forces and wheel mounts read desc directly. Set desc before enabling so that they agree.
    body_->mass = desc.mass;
    body_->centerOfMass = desc.centerOfMass;
    // Bullet does not move sleeping bodies, so a chassis that fell asleep while standing would
    // ignore the engine.
    body_->allowSleep = false;
    world_ = PhysicsWorld::Current();
    if (world_) world_->AddStepListener(this);
}

void Vehicle::OnDisable() {
    // Must come before world_ is cleared, because removing the action needs it.
    Teardown();
    // The saved pointer is compared with the current world before use, so a world that has since
    // been replaced is not touched.
    if (world_ && PhysicsWorld::Current() == world_) world_->RemoveStepListener(this);
    world_ = nullptr;
}

void Vehicle::Teardown() {
    // Bullet's world holds a plain pointer to the action, so it has to be removed before the
    // object is freed.
    if (raycast_ && world_ && PhysicsWorld::Current() == world_) world_->bullet().removeAction(raycast_.get());
    // The raycast vehicle refers to the raycaster, so it is destroyed first.
    raycast_.reset();
    raycaster_.reset();
    builtFor_ = nullptr;
}

// Expects Teardown to have run. It leaves everything unset when there is no chassis body, and the
// next pre-step tries again.
void Vehicle::Build() {
    btRigidBody* chassis = body_->bulletBody();
    if (!chassis) return;
    raycaster_ = std::make_unique<SolidGroundRaycaster>(&world_->bullet(), chassis);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = desc.suspensionStiffness;
    tuning.m_suspensionCompression = desc.suspensionCompression;
    tuning.m_suspensionDamping = desc.suspensionRelaxation;
    tuning.m_frictionSlip = desc.frictionSlip;
    // Bullet wants centimetres: 0.35 m becomes 35. Travel equal to the rest length lets the
    // suspension run from 0 to twice that length.
    tuning.m_maxSuspensionTravelCm = desc.suspensionRestLength * 100.0f;
    // Per-wheel cap: several times the share of the weight, so heavy buses stand.
    tuning.m_maxSuspensionForce = desc.mass * 9.81f * 4.0f;
    raycast_ = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster_.get());
    // Axis indices for right, up and forward: X, Y, Z.
    raycast_->setCoordinateSystem(0, 1, 2);
    for (const WheelDesc& w : desc.wheels) {
        // Connection points are in the body frame, whose origin is the centre of mass.
        btWheelInfo& info = raycast_->addWheel(ToBt(w.position - desc.centerOfMass), btVector3(0, -1, 0),
                                               btVector3(-1, 0, 0), desc.suspensionRestLength, desc.wheelRadius,
                                               tuning, w.steered);
        info.m_wheelsDampingCompression = desc.suspensionCompression;
        info.m_wheelsDampingRelaxation = desc.suspensionRelaxation;
        // Bullet's tuning struct has no roll influence, so it is set on each wheel. At 0 side grip
        // acts at the height of the centre of mass; at 1 it acts at the contact point and rolls
        // the body fully.
        info.m_rollInfluence = desc.rollInfluence;
    }
    world_->bullet().addAction(raycast_.get());
    builtFor_ = chassis;
    chassis->setActivationState(DISABLE_DEACTIVATION);
}

float Vehicle::forwardSpeed() const {
    if (!body_) return 0;
    return glm::dot(body_->velocity(), body_->rotation() * glm::vec3(0, 0, 1));
}

// Reports the contact found by the last simulated step; before the vehicle is built, or for an
// index out of range, it is false.
bool Vehicle::IsWheelOnGround(int index) const {
    if (!raycast_ || index < 0 || index >= raycast_->getNumWheels()) return false;
    return raycast_->getWheelInfo(index).m_raycastInfo.m_isInContact;
}

int Vehicle::wheelsOnGround() const {
    int n = 0;
    for (int i = 0; i < wheelCount(); ++i) n += IsWheelOnGround(i) ? 1 : 0;
    return n;
}

float Vehicle::SuspensionLength(int index) const {
    if (!raycast_ || index < 0 || index >= raycast_->getNumWheels()) return 0;
    return static_cast<float>(raycast_->getWheelInfo(index).m_raycastInfo.m_suspensionLength);
}

void Vehicle::OnPrePhysicsStep(float dt) {
    if (!body_ || !world_) return;
    // The Rigidbody may hand out a different Bullet body later, and the raycast vehicle keeps a
    // reference to the one it was built with. If both pointers are null nothing is rebuilt, and
    // the raycast_ check below ends the step.
    if (body_->bulletBody() != builtFor_) {
        Teardown();
        if (!body_->bulletBody()) return;
        Build();
    }
    if (!raycast_) return;
    ApplyInput(dt);
    AfterDrive(dt);
}

void Vehicle::ApplyInput(float dt) {
    // Works on a copy, so parking leaves the driver's input untouched.
    VehicleInput in = input;
    if (parked) in = VehicleInput{0, 0, 0, true, false};

    const float target = std::clamp(in.steer, -1.0f, 1.0f);
    // Limits the steering change per step. At 2.5 locks per second and a 0.02 s step that is 0.05,
    // so centre to full lock takes 20 steps, or 0.4 s.
    const float maxStep = desc.steerSpeed * dt;
    steer_ += std::clamp(target - steer_, -maxStep, maxStep);

    const float v = forwardSpeed();
    const float speedFrac = std::clamp(std::abs(v) / std::max(desc.topSpeed, 0.1f), 0.0f, 1.0f);
    // Shrinks the lock linearly with speed. With the defaults, half of top speed gives 1 - 0.65 *
    // 0.5 = 0.675 of 35 degrees, about 23.6, and top speed gives 12.25.
    const float lock = (1.0f + (desc.highSpeedSteerFactor - 1.0f) * speedFrac) * desc.maxSteerAngle * kDegToRad;

    const float throttle = std::clamp(in.throttle, -1.0f, 1.0f);
    float engineAccel = 0;
    float brakeAccel = std::clamp(in.brake, 0.0f, 1.0f) * desc.braking;
    if (throttle > 0) {
        // Throttle against the motion brakes first; the drive takes over once the vehicle is
        // slower than 0.5 m/s. Engine force stays 0 meanwhile, which matters because Bullet
        // ignores the brake on a wheel that has engine force.
        if (v < -0.5f) {
            brakeAccel = std::max(brakeAccel, throttle * desc.braking);
        } else {
            const float top = desc.topSpeed * (in.boost ? 1.15f : 1.0f);
            // Quadratic fade: at 15 of 30 m/s the engine still gives 1 - 0.25 = 0.75 of its
            // acceleration. The floor at 0 keeps it from pulling backwards above top speed, as on
            // a downhill run.
            const float fade = std::max(0.0f, 1.0f - (v / top) * (v / top));
            engineAccel = throttle * desc.acceleration * (in.boost ? desc.boostFactor : 1.0f) * fade;
        }
    } else if (throttle < 0) {
        if (v > 0.5f) {
            brakeAccel = std::max(brakeAccel, -throttle * desc.braking);
        } else {
            const float r = std::max(desc.reverseTopSpeed, 0.1f);
            const float fade = std::max(0.0f, 1.0f - (v / r) * (v / r));
            // Throttle is negative here, so the force points backwards. Boost has no effect in
            // reverse.
            engineAccel = throttle * desc.acceleration * fade;
        }
    } else {
        brakeAccel = std::max(brakeAccel, desc.coastDeceleration);
    }

    int driven = 0, handbraked = 0;
    for (const WheelDesc& w : desc.wheels) {
        driven += w.driven ? 1 : 0;
        handbraked += w.handbraked ? 1 : 0;
    }
    // At least 1, so a desc without wheels does not divide by zero.
    const int wheels = std::max(1, wheelCount());
    const float mass = desc.mass;
    // Bullet's wheel brake is the impulse its rolling friction may use per step.
    const float brakeImpulse = mass * brakeAccel * dt / static_cast<float>(wheels);
    // An impulse per step, like the brake: 1200 kg * 6 m/s² * 0.02 s over two wheels is 72 each.
    const float handImpulse = in.handbrake && handbraked > 0 ? mass * desc.handbraking * dt / handbraked : 0.0f;
    // A force, which Bullet multiplies by the step itself, hence no dt: 1200 kg * 4 m/s² over two
    // driven wheels is 2400 N each.
    const float engineForce = driven > 0 ? mass * engineAccel / static_cast<float>(driven) : 0.0f;

    // Relies on Build having added one Bullet wheel per entry of desc.wheels, in order; the list
    // must keep its size while the vehicle is built.
    for (int i = 0; i < wheelCount(); ++i) {
        const WheelDesc& w = desc.wheels[static_cast<size_t>(i)];
        btWheelInfo& info = raycast_->getWheelInfo(i);
        raycast_->setSteeringValue(w.steered ? steer_ * lock : 0.0f, i);
        raycast_->applyEngineForce(w.driven ? engineForce : 0.0f, i);
        const bool locked = in.handbrake && w.handbraked;
        raycast_->setBrake(brakeImpulse + (locked ? handImpulse : 0.0f), i);
        // Written every step, so full grip returns as soon as the handbrake is released. Lower
        // grip on the locked wheels lets the rear slide out.
        info.m_frictionSlip = locked ? desc.handbrakeFrictionSlip : desc.frictionSlip;
    }
}

// The parent every simulated wheel's visual hangs from, when they share
// one and none of them is above it: their centres can then be taken into
// its frame together, the wheels' own moves leaving it where it is.
const Transform* Vehicle::SharedWheelParent(int wheels) const {
    const Transform* shared = nullptr;
    for (int i = 0; i < wheels; ++i) {
        const Transform* t = wheelVisuals[static_cast<size_t>(i)].Get();
        if (!t) continue;
        // A wheel without a parent, or with a different one, rules out the batch conversion, and
        // the caller then converts each centre separately.
        if (!t->parent() || (shared && t->parent() != shared)) return nullptr;
        shared = t->parent();
    }
    for (const Transform* a = shared; a; a = a->parent())
        for (int i = 0; i < wheels; ++i)
            if (wheelVisuals[static_cast<size_t>(i)].Get() == a) return nullptr;
    return shared;
}

void Vehicle::OnPostPhysicsStep(float dt) {
    if (!raycast_ || wheelVisuals.empty()) return;
    const glm::quat chassis = body_->rotation();
    // forwardSpeed(), with the turn read once.
    const float forward = glm::dot(body_->velocity(), chassis * glm::vec3(0, 0, 1));
    // Rolling without slip: at 10 m/s, a 0.02 s step and a 0.35 m radius turn the wheel by about
    // 0.57 rad.
    const float spin = forward * dt / std::max(desc.wheelRadius, 0.05f);
    const int simulated = std::min(wheelCount(), static_cast<int>(wheelVisuals.size()));
    // From the last suspension ray; Bullet's own wheel-transform update
    // would clear the contact flags.
    auto centreOf = [this](int i) {
        const btWheelInfo::RaycastInfo& ray = raycast_->getWheelInfo(i).m_raycastInfo;
        return ToGlm(ray.m_hardPointWS + ray.m_wheelDirectionWS * ray.m_suspensionLength);
    };
    const Transform* shared = SharedWheelParent(simulated);
    if (shared) {
        wheelCentres_.resize(static_cast<size_t>(simulated));
        for (int i = 0; i < simulated; ++i) wheelCentres_[static_cast<size_t>(i)] = centreOf(i);
        shared->InverseTransformPoints(wheelCentres_);
    }
    // The wheels usually share a parent: its world turn is inverted once.
    const Transform* parent = nullptr;
    // Identity serves wheels without a parent, whose local rotation equals their world rotation.
    glm::quat parentInverse(1, 0, 0, 0);
    for (int i = 0; i < simulated; ++i) {
        Transform* t = wheelVisuals[static_cast<size_t>(i)].Get();
        if (!t) continue;
        if (t->parent() != parent) {
            parent = t->parent();
            parentInverse = parent ? glm::inverse(parent->rotation()) : glm::quat(1, 0, 0, 0);
        }
        wheelSpin_[i & 7] += spin;
        const float steerAngle =
            desc.wheels[static_cast<size_t>(i)].steered ? steer_ * desc.maxSteerAngle * kDegToRad : 0;
        // Read right to left: spin about the axle, then steer about the vertical, then follow the
        // chassis. Swapping spin and steer would make a steered wheel wobble as it rolls.
        const glm::quat rot = chassis * glm::angleAxis(steerAngle, glm::vec3(0, 1, 0)) *
                              glm::angleAxis(wheelSpin_[i & 7], glm::vec3(1, 0, 0));
        if (shared) t->SetLocalPosition(wheelCentres_[static_cast<size_t>(i)]);
        else t->SetLocalPosition(parent ? parent->InverseTransformPoint(centreOf(i)) : centreOf(i));
        t->SetLocalRotation(parentInverse * rot);
    }
    // Visual wheels beyond the simulated ones (a long bus's trailing axle)
    // keep their place and turn with the others.
    for (size_t i = static_cast<size_t>(wheelCount()); i < wheelVisuals.size(); ++i)
        if (Transform* t = wheelVisuals[i].Get()) t->SetLocalRotation(glm::angleAxis(wheelSpin_[0], glm::vec3(1, 0, 0)));
}

// ---- Bike ------------------------------------------------------------------

void Bike::AfterDrive(float dt) {
    // Runs after the drive is applied and before the physics step, so the corrected spin is what
    // Bullet integrates.
    if (!body_) return;
    const glm::quat q = body_->rotation();
    const glm::vec3 fwd = q * glm::vec3(0, 0, 1);
    const glm::vec3 right = q * glm::vec3(1, 0, 0);
    // Roll about the forward axis; positive raises the right side.
    const float roll = std::asin(std::clamp(right.y, -1.0f, 1.0f));
    glm::vec3 w = body_->angularVelocity();
    const float about = glm::dot(w, fwd);
    // Replaces the part of the angular velocity along the forward axis with -balanceStrength *
    // roll and leaves pitch and yaw alone. A roll of 0.1 rad at strength 8 gives -0.8 rad/s, so
    // the tilt decays instead of swinging past upright.
    w += fwd * (-balanceStrength * roll - about);
    body_->SetAngularVelocity(w);
    if (Transform* lean = leanVisual.Get()) {
        const float speedFrac = std::clamp(std::abs(forwardSpeed()) / std::max(desc.topSpeed, 0.1f), 0.0f, 1.0f);
        // Lean grows with speed up to half of top speed. For a 28 m/s bike at full right steer, 7
        // m/s gives 12.5 degrees and 14 m/s or more gives 25; the minus sign drops the right side,
        // into the turn.
        const float angle = -steer() * std::min(1.0f, speedFrac * 2.0f) * maxLean;
        lean->SetLocalRotation(glm::angleAxis(angle * kDegToRad, glm::vec3(0, 0, 1)));
    }
    (void)dt;
}

// ---- PlayerDriver ----------------------------------------------------------

void PlayerDriver::FixedUpdate() {
    // Unseated, it writes neither input nor parked, so both stay as their last writer left them.
    if (!seated) return;
    Vehicle* v = vehicle_.Get();
    // Looks the vehicle up on the first seated step, and again if the remembered one is gone or
    // about to be destroyed.
    if (!v || v->IsDestroyRequested()) vehicle_ = v = GetComponent<Vehicle>();
    if (!v) return;
    // Neither branch sets the brake pedal; slowing down comes from throttle against the motion or
    // from the handbrake.
    VehicleInput in;
    if (TouchControls::controlMode == ControlMode::touch) {
        in.throttle = TouchControls::Throttle();
        in.steer = TouchControls::steerAmount;
        in.handbrake = TouchControls::brake;
        in.boost = TouchControls::shift;
    } else {
        const bool up = Input::GetKey(KeyCode::W) || Input::GetKey(KeyCode::UpArrow);
        const bool down = Input::GetKey(KeyCode::S) || Input::GetKey(KeyCode::DownArrow);
        const bool left = Input::GetKey(KeyCode::A) || Input::GetKey(KeyCode::LeftArrow);
        const bool right = Input::GetKey(KeyCode::D) || Input::GetKey(KeyCode::RightArrow);
        // Opposite keys held together cancel to 0, which counts as coasting.
        in.throttle = (up ? 1.0f : 0.0f) - (down ? 1.0f : 0.0f);
        in.steer = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
        in.handbrake = Input::GetKey(KeyCode::Space);
        in.boost = Input::GetKey(KeyCode::LeftShift);
    }
    // ApplyInput discards the input of a parked vehicle, so the flag has to be cleared for the
    // player to drive off.
    v->parked = false;
    v->input = in;
}

}  // namespace platform::vehicles
