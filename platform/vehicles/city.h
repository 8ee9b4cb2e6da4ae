#pragma once
// The city: a grid of two-way roads with sidewalks, crossings, buildings,
// trees and traffic lights inside a barrier, plus the road network its
// traffic follows. Built in code from a CityDesc, deterministically from
// its seed. Buildings, tree trunks, posts and the barrier are static
// colliders: a vehicle stops at them and never leaves the city.
//
// Roads run every `blockSize` metres along X and along Z; the origin is an
// intersection and the ground is at y = 0. Traffic keeps to the right.
// Signal group 0 governs traffic moving along X, group 1 traffic along Z.
#include <array>
#include <memory>
#include <vector>

#include "platform/render/render.h"
#include "platform/vehicles/road_network.h"

namespace platform::vehicles {

struct CityDesc {
    /// Roads along Z (spread over X) and along X (spread over Z). The road
    /// through the origin is number count / 2.
    int roadsAlongZ = 5;
    int roadsAlongX = 5;
    /// Metres between road centre lines.
    float blockSize = 60;
    float laneWidth = 3.5f;
    int lanesPerDirection = 2;
    float sidewalkWidth = 3;
    bool buildings = true;
    bool trafficLights = true;
    /// Metres.
    float minBuildingHeight = 8;
    float maxBuildingHeight = 45;
    /// m/s on straight lanes and through turns.
    float laneSpeed = 12;
    float turnSpeed = 6;
    uint64_t seed = 1;
};

/// The lamp materials of one signal group; every lamp of the group shares
/// them, so changing one emission colour lights the whole group.
struct SignalLamps {
    std::shared_ptr<Material> red, yellow, green;
};

class TrafficSignals;

struct City {
    GameObject* root = nullptr;
    std::shared_ptr<RoadNetwork> network;
    std::array<SignalLamps, 2> lamps;
    /// The cycling controller on the root (switch `cycle` off to drive the
    /// lamps and the network from game code instead).
    TrafficSignals* signals = nullptr;
    std::vector<glm::vec3> intersections;
    /// Extent of the road grid (road centre lines), world metres.
    glm::vec3 min{0}, max{0};
    /// Inner faces of the barrier round the city (x and z; nothing that
    /// collides gets past them), world metres.
    glm::vec3 boundaryMin{0}, boundaryMax{0};
};

/// Builds the city under a new root object "City" in the scene being built.
City BuildCity(const CityDesc& desc = {});

/// Cycles the two signal groups (green, yellow, then red while the other
/// group has its turn, with a short all-red between) and shows the state on
/// the lamp materials and in the road network.
class TrafficSignals final : public Behaviour {
public:
    std::shared_ptr<RoadNetwork> network;
    std::array<SignalLamps, 2> lamps;
    bool cycle = true;
    /// Seconds.
    float greenTime = 12;
    float yellowTime = 3;
    float allRedTime = 1.5f;

    /// Sets one group's light and lamps now.
    void SetState(int group, SignalColor color);
    void Start() override;
    void Update() override;

private:
    float clock_ = 0;
};

}  // namespace platform::vehicles
