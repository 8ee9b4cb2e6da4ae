#pragma once
// AI traffic: the driver that takes a vehicle along lanes, the traffic
// manager that keeps the streets populated around the player, and the
// camera that follows the player's vehicle with switchable views.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/render/render.h"
#include "platform/vehicles/pedestrian.h"
#include "platform/vehicles/road_network.h"
#include "platform/vehicles/vehicle_camera.h"
#include "platform/vehicles/vehicle.h"

namespace platform::vehicles {

class TrafficManager;

/// Drives the Vehicle on its object along the lane graph: steers at the
/// next waypoint, keeps its distance from whatever body is ahead in its lane
/// (vehicles, pedestrians, the player on foot or in a vehicle, parked or not),
/// measured from its front to the near end of that body's footprint (a
/// vehicle's chassis, else its bounding box), and stops at stop lines whose
/// signal is not green.
class TrafficDriver final : public Behaviour {
public:
    std::shared_ptr<RoadNetwork> network;
    /// Heading for this lane node.
    int node = -1;
    /// m/s on a free road (the lane's limit caps it).
    float cruiseSpeed = 11;
    /// Metres kept to the body ahead when stopped (front to its near end),
    /// plus `timeGap` seconds of speed.
    float minGap = 4;
    float timeGap = 1.0f;
    /// Metres ahead it looks for obstacles.
    float lookAhead = 35;
    /// m/s² it plans to brake with.
    float comfortBraking = 5;
    uint64_t seed = 1;

    /// Distance to what it is keeping clear of (1e9 when the way is free), metres.
    float obstacleDistance() const { return obstacle_; }

    void Start() override;
    void OnEnable() override;
    void FixedUpdate() override;

private:
    void Advance();
    Rng rng_{1};
    float obstacle_ = 1e9f;
    Ref<Vehicle> vehicle_;
};

/// Keeps up to maxVehicles AI vehicles and maxPedestrians pedestrians alive
/// around the player, spawning replacements where the camera cannot see them.
/// The live counts are bookkeeping: it adds one per spawn, and whoever removes
/// traffic (the game's cleanup behaviour, or this manager with autoDespawn)
/// subtracts one.
class TrafficManager final : public Behaviour {
public:
    /// The player (the walking character; it rides inside its vehicle).
    Ref<Transform> player;
    Ref<VehicleCamera> vehicleCamera;
    std::shared_ptr<RoadNetwork> network;
    /// AI vehicle templates (car, bus, bike...) and pedestrian templates.
    std::vector<Prefab> vehiclePrefabs;
    std::vector<Prefab> pedestrianPrefabs;

    int maxVehicles = 30;
    int maxPedestrians = 60;
    int liveVehicles = 0;
    int livePedestrians = 0;

    /// Spawn band around the player, metres.
    float spawnMinDistance = 40;
    float spawnMaxDistance = 170;
    /// Seconds between spawn rounds, and spawns per kind in a round.
    float spawnInterval = 0.25f;
    int spawnsPerRound = 2;
    /// Remove far traffic out of view itself (off when the game does it).
    bool autoDespawn = false;
    float despawnDistance = 200;
    uint64_t seed = 7;

    /// Raised with each new vehicle or pedestrian root.
    Event<GameObject*> spawned;

    /// Live objects this manager made, oldest first (removed ones dropped).
    std::vector<GameObject*> spawnedVehicles() const;
    std::vector<GameObject*> spawnedPedestrians() const;

    /// Whether a box around `p` (half extents `half`) is inside the camera's view.
    bool InView(const glm::vec3& p, const glm::vec3& half) const;
    /// Spawns now, bypassing the timer; counts what it made.
    int SpawnRound();

    void Start() override;
    void Update() override;

private:
    bool TrySpawnVehicle();
    bool TrySpawnPedestrian();
    bool Clear(const glm::vec3& p, float radius) const;
    void Despawn();
    Camera* ViewCamera() const;
    Rng rng_{7};
    float timer_ = 0;
    // The main camera is found by walking the scene; once a frame is enough.
    mutable Ref<Camera> cameraCache_;
    mutable int64_t cameraFrame_ = -1;
    std::vector<Ref<GameObject>> vehicles_, pedestrians_;
};

}  // namespace platform::vehicles
