#include "platform/vehicles/traffic.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace platform::vehicles {

namespace {
constexpr float kDegToRad = 3.14159265f / 180.0f;
glm::vec3 Flat(const glm::vec3& v) { return glm::vec3(v.x, 0, v.z); }
glm::vec3 FlatDir(const glm::vec3& v) {
    const glm::vec3 f = Flat(v);
    const float l = glm::length(f);
    return l > 1e-5f ? f / l : glm::vec3(0, 0, 1);
}
glm::quat Heading(const glm::vec3& dir) {
    const glm::vec3 f = FlatDir(dir);
    return glm::angleAxis(std::atan2(f.x, f.z), glm::vec3(0, 1, 0));
}

// Where every simulated body is at the start of this physics step and the
// ground it covers, read once and shared by all drivers, sorted by x so each
// looks only at its stretch.
struct BodySnapshot {
    uint64_t engine = 0;
    const PhysicsWorld* world = nullptr;
    int64_t step = -1;
    struct Entry {
        glm::vec3 position;
        Ref<Rigidbody> body;
        // Its footprint: a box on the ground along `axis` (flat, unit),
        // `half.y` metres to either end and `half.x` to either side.
        glm::vec3 axis{0, 0, 1};
        glm::vec2 half{0};
        // Half the footprint's extent along `dir` (flat, unit), metres.
        float Reach(const glm::vec3& dir) const {
            const glm::vec3 side(axis.z, 0, -axis.x);
            return std::abs(glm::dot(axis, dir)) * half.y + std::abs(glm::dot(side, dir)) * half.x;
        }
    };
    std::vector<Entry> bodies;
};

// The vehicle whose chassis `rb` is, or null: found once per body, as the
// snapshot is made every step of every simulated body.
const Vehicle* VehicleOf(Rigidbody& rb) {
    struct Known {
        Ref<Rigidbody> body;
        Ref<Vehicle> vehicle;
        bool isVehicle = false;
    };
    static std::unordered_map<const Rigidbody*, Known> known;
    Known& k = known[&rb];
    if (k.body.Get() != &rb || (k.isVehicle && (!k.vehicle || k.vehicle->IsDestroyRequested()))) {
        k.body = &rb;
        k.vehicle = rb.GetComponent<Vehicle>();
        k.isVehicle = k.vehicle.Get() != nullptr;
    }
    // Bodies come and go with the traffic: forget the ones that went.
    if (known.size() > 4096) std::erase_if(known, [](const auto& entry) { return !entry.second.body; });
    return k.vehicle.Get();
}

// A vehicle's footprint is its chassis, turned with it; anything else is
// taken by its bounding box.
BodySnapshot::Entry Footprint(Rigidbody& rb) {
    BodySnapshot::Entry e{rb.position(), Ref<Rigidbody>(&rb)};
    if (const auto* v = VehicleOf(rb)) {
        e.axis = FlatDir(rb.rotation() * glm::vec3(0, 0, 1));
        e.half = {v->desc.chassisSize.x * 0.5f, v->desc.chassisSize.z * 0.5f};
    } else if (const btRigidBody* b = rb.bulletBody()) {
        btVector3 lo, hi;
        b->getAabb(lo, hi);
        const glm::vec3 centre((lo.x() + hi.x()) * 0.5f, e.position.y, (lo.z() + hi.z()) * 0.5f);
        e.half = {static_cast<float>(hi.x() - lo.x()) * 0.5f, static_cast<float>(hi.z() - lo.z()) * 0.5f};
        e.axis = {0, 0, 1};
        e.position = centre;
    }
    return e;
}

const std::vector<BodySnapshot::Entry>& BodiesOf(PhysicsWorld& world) {
    static BodySnapshot snap;
    const Engine* engine = Engine::Current();
    const uint64_t serial = engine ? engine->serial() : 0;
    if (snap.engine != serial || snap.world != &world || snap.step != world.stepCount()) {
        snap.engine = serial;
        snap.world = &world;
        snap.step = world.stepCount();
        snap.bodies.clear();
        for (Rigidbody* rb : world.rigidbodies()) snap.bodies.push_back(Footprint(*rb));
        std::sort(snap.bodies.begin(), snap.bodies.end(),
                  [](const BodySnapshot::Entry& a, const BodySnapshot::Entry& b) { return a.position.x < b.position.x; });
    }
    return snap.bodies;
}
}  // namespace

// ---- TrafficDriver ---------------------------------------------------------

void TrafficDriver::Start() { rng_ = Rng(seed); }

void TrafficDriver::OnEnable() {
    if (auto* v = GetComponent<Vehicle>()) v->parked = false;
}

void TrafficDriver::Advance() {
    const LaneNode& n = network->lanes[static_cast<size_t>(node)];
    node = n.next.empty() ? -1 : n.next[static_cast<size_t>(rng_.Range(static_cast<int>(n.next.size())))];
}

void TrafficDriver::FixedUpdate() {
    // Looked up once: this runs every step for every AI vehicle.
    if (!vehicle_ || vehicle_->IsDestroyRequested()) vehicle_ = GetComponent<Vehicle>();
    Vehicle* v = vehicle_.Get();
    if (!v) return;
    const int count = network ? static_cast<int>(network->lanes.size()) : 0;
    if (node < 0 || node >= count) {
        v->input = VehicleInput{0, 1, 0, false, false};
        return;
    }
    const glm::vec3 pos = transform()->position();
    const glm::vec3 fwd = FlatDir(transform()->forward());
    const glm::vec3 right(fwd.z, 0, -fwd.x);
    for (int guard = 0; guard < 4 && node >= 0; ++guard) {
        const LaneNode& n = network->lanes[static_cast<size_t>(node)];
        const glm::vec3 to = Flat(n.position - pos);
        if (glm::length(to) < 3.0f || glm::dot(to, n.direction) < 0) Advance();
        else break;
    }
    if (node < 0) {
        v->input = VehicleInput{0, 1, 0, false, false};
        return;
    }
    const LaneNode& n = network->lanes[static_cast<size_t>(node)];
    const glm::vec3 to = Flat(n.position - pos);
    const float angle = std::atan2(glm::dot(to, right), glm::dot(to, fwd));
    const float lock = std::max(v->desc.maxSteerAngle * kDegToRad, 0.1f);
    const float steer = std::clamp(angle / (lock * 0.8f), -1.0f, 1.0f);

    float target = std::min(cruiseSpeed, n.speedLimit);
    if (std::abs(angle) > 0.35f) target = std::min(target, 6.0f);

    // What is ahead in the lane: any simulated body whose footprint reaches
    // into a corridor in front, measured bumper to bumper, so that a long
    // bus (the player's, parked) is kept as far from as a short car.
    const float speed = v->forwardSpeed();
    const float half = v->desc.chassisSize.z * 0.5f;
    const float halfWidth = v->desc.chassisSize.x * 0.5f;
    float obstacle = 1e9f;
    if (PhysicsWorld* world = PhysicsWorld::Current()) {
        const Rigidbody* own = v->body();
        const auto& bodies = BodiesOf(*world);
        // The corridor lies within this reach of the driver in any direction
        // (the longest footprint is a bus's, 5.25 m from its middle).
        const float reach = lookAhead + half + 8.0f;
        auto first = std::lower_bound(bodies.begin(), bodies.end(), pos.x - reach,
                                      [](const BodySnapshot::Entry& e, float x) { return e.position.x < x; });
        for (auto it = first; it != bodies.end() && it->position.x <= pos.x + reach; ++it) {
            const BodySnapshot::Entry& e = *it;
            // The cheap corridor test first: most bodies are elsewhere.
            const glm::vec3 rel = Flat(e.position - pos);
            const float ahead = glm::dot(rel, fwd) - half;  // its middle from our front
            if (ahead < -1.0f) continue;
            const float gap = ahead - e.Reach(fwd);
            if (gap > lookAhead || gap >= obstacle) continue;
            // In our way when the footprints overlap sideways; and the
            // corridor is never narrower than half a lane each side, so that a
            // person on a lane line stops the traffic in both lanes.
            const float corridor = std::max(halfWidth + e.Reach(right), 1.8f);
            if (std::abs(glm::dot(rel, right)) > corridor) continue;
            const Rigidbody* rb = e.body.Get();
            if (!rb || rb == own || rb->transform()->IsChildOf(transform())) continue;
            obstacle = std::max(0.0f, gap);
        }
    }
    if (n.signalGroup >= 0) {
        const SignalColor s = network->signal(n.signalGroup);
        const float toLine = glm::dot(to, fwd) - half;
        // Past the point where stopping is comfortable, a yellow is taken.
        const bool committed = s == SignalColor::Yellow && toLine < std::max(0.0f, speed) * 0.8f;
        if (s != SignalColor::Green && !committed && toLine > -0.5f)
            obstacle = std::min(obstacle, std::max(0.0f, toLine + minGap - 1.0f));
    }
    obstacle_ = obstacle;
    const float room = std::max(0.0f, obstacle - minGap);
    float desired = std::min(target, std::sqrt(2.0f * comfortBraking * room));
    desired = std::min(desired, room / std::max(timeGap, 0.1f));

    VehicleInput in;
    in.steer = steer;
    const float err = desired - speed;
    if (desired < 0.2f) {
        in.brake = 1;
    } else if (err < -1.0f) {
        in.brake = std::clamp(-err * 0.3f, 0.0f, 1.0f);
    } else {
        in.throttle = std::clamp(err * 0.5f, -0.2f, 1.0f);
    }
    v->input = in;
}

// ---- TrafficManager --------------------------------------------------------

void TrafficManager::Start() { rng_ = Rng(seed); }

std::vector<GameObject*> TrafficManager::spawnedVehicles() const {
    std::vector<GameObject*> out;
    for (auto& r : vehicles_)
        if (r) out.push_back(r.Get());
    return out;
}

std::vector<GameObject*> TrafficManager::spawnedPedestrians() const {
    std::vector<GameObject*> out;
    for (auto& r : pedestrians_)
        if (r) out.push_back(r.Get());
    return out;
}

Camera* TrafficManager::ViewCamera() const {
    if (VehicleCamera* vc = vehicleCamera.Get())
        if (auto* cam = vc->GetComponent<Camera>()) return cam;
    if (cameraFrame_ != Time::frameCount() || !cameraCache_) {
        cameraCache_ = Camera::main();
        cameraFrame_ = Time::frameCount();
    }
    return cameraCache_.Get();
}

bool TrafficManager::InView(const glm::vec3& p, const glm::vec3& half) const {
    Camera* cam = ViewCamera();
    return cam && cam->BoxInView(p - half, p + half, 16.0f / 9.0f);
}

bool TrafficManager::Clear(const glm::vec3& p, float radius) const {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return true;
    for (Rigidbody* rb : world->rigidbodies()) {
        const glm::vec3 d = Flat(rb->position() - p);
        if (glm::dot(d, d) < radius * radius) return false;
    }
    return true;
}

bool TrafficManager::TrySpawnVehicle() {
    Transform* pl = player.Get();
    if (!network || vehiclePrefabs.empty() || !pl || network->lanes.empty()) return false;
    const glm::vec3 center = pl->position();
    for (int attempt = 0; attempt < 12; ++attempt) {
        const int i = rng_.Range(static_cast<int>(network->lanes.size()));
        const LaneNode& n = network->lanes[static_cast<size_t>(i)];
        if (!n.spawnable || n.next.empty()) continue;
        const float d = glm::length(Flat(n.position - center));
        if (d < spawnMinDistance || d > spawnMaxDistance) continue;
        if (InView(n.position + glm::vec3(0, 1.5f, 0), glm::vec3(5.5f, 2.5f, 5.5f))) continue;
        if (!Clear(n.position, 12)) continue;
        const Prefab& prefab = vehiclePrefabs[static_cast<size_t>(rng_.Range(static_cast<int>(vehiclePrefabs.size())))];
        GameObject* go = Instantiate(prefab, n.position + glm::vec3(0, 0.25f, 0), Heading(n.direction));
        if (!go) return false;
        if (auto* driver = go->GetComponent<TrafficDriver>()) {
            driver->network = network;
            driver->node = n.next[0];
            driver->seed = rng_.Next();
        }
        ++liveVehicles;
        vehicles_.emplace_back(go);
        spawned.Raise(go);
        return true;
    }
    return false;
}

bool TrafficManager::TrySpawnPedestrian() {
    Transform* pl = player.Get();
    if (!network || pedestrianPrefabs.empty() || !pl || network->walkways.empty()) return false;
    const glm::vec3 center = pl->position();
    for (int attempt = 0; attempt < 12; ++attempt) {
        const int i = rng_.Range(static_cast<int>(network->walkways.size()));
        const WalkNode& n = network->walkways[static_cast<size_t>(i)];
        const float d = glm::length(Flat(n.position - center));
        if (d < spawnMinDistance * 0.5f || d > spawnMaxDistance) continue;
        if (InView(n.position + glm::vec3(0, 1, 0), glm::vec3(0.6f, 1.0f, 0.6f))) continue;
        if (!Clear(n.position, 1.5f)) continue;
        const Prefab& prefab =
            pedestrianPrefabs[static_cast<size_t>(rng_.Range(static_cast<int>(pedestrianPrefabs.size())))];
        GameObject* go = Instantiate(prefab, n.position + glm::vec3(0, 0.02f, 0), glm::quat(1, 0, 0, 0));
        if (!go) return false;
        if (auto* ai = go->GetComponent<PedestrianAI>()) {
            ai->network = network;
            ai->node = i;
            ai->seed = rng_.Next();
        }
        ++livePedestrians;
        pedestrians_.emplace_back(go);
        spawned.Raise(go);
        return true;
    }
    return false;
}

int TrafficManager::SpawnRound() {
    int made = 0;
    for (int k = 0; k < spawnsPerRound; ++k) {
        if (liveVehicles < maxVehicles && TrySpawnVehicle()) ++made;
        if (livePedestrians < maxPedestrians && TrySpawnPedestrian()) ++made;
    }
    return made;
}

void TrafficManager::Despawn() {
    Transform* pl = player.Get();
    if (!pl) return;
    const glm::vec3 center = pl->position();
    auto sweep = [&](std::vector<Ref<GameObject>>& list, int& live) {
        for (auto& r : list) {
            GameObject* go = r.Get();
            if (!go || go->IsDestroyRequested()) continue;
            const glm::vec3 p = go->transform()->position();
            if (glm::length(Flat(p - center)) <= despawnDistance) continue;
            if (InView(p + glm::vec3(0, 1, 0), glm::vec3(3, 2, 3))) continue;
            Object::Destroy(go);
            live = std::max(0, live - 1);
        }
    };
    sweep(vehicles_, liveVehicles);
    sweep(pedestrians_, livePedestrians);
}

void TrafficManager::Update() {
    std::erase_if(vehicles_, [](const Ref<GameObject>& r) { return !r; });
    // Someone knocked down (a ragdoll that removes itself) or taken off the
    // street (held) no longer walks the city: the count drops once and a
    // replacement is spawned out of sight.
    std::erase_if(pedestrians_, [this](const Ref<GameObject>& r) {
        GameObject* go = r.Get();
        if (!go) return true;
        const auto* ped = go->GetComponent<Pedestrian>();
        if (go->activeInHierarchy() && !(ped && ped->knockedDown())) return false;
        livePedestrians = std::max(0, livePedestrians - 1);
        return true;
    });
    // The remainder is kept, so that rounds come every spawnInterval
    // seconds of game time whatever the frame rate.
    timer_ += Time::deltaTime();
    if (timer_ < spawnInterval) return;
    timer_ = std::min(timer_ - spawnInterval, spawnInterval);
    SpawnRound();
    if (autoDespawn) Despawn();
}

}  // namespace platform::vehicles
