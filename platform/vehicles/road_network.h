#pragma once
// The graph AI traffic follows: lane waypoints joined in the driving
// direction, and sidewalk waypoints joined both ways (crossings among them).
// Signal groups hold the traffic-light state that stop lines and crossings
// obey. Made by the city builder; shared by the traffic manager and drivers.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace platform::vehicles {

enum class SignalColor { Green, Yellow, Red };

struct LaneNode {
    glm::vec3 position{0};
    /// Unit direction of travel at this node.
    glm::vec3 direction{0, 0, 1};
    /// Nodes a vehicle may drive to from here.
    std::vector<int> next;
    /// Stop line of a signal group (-1: none): vehicles wait here unless green.
    int signalGroup = -1;
    /// m/s.
    float speedLimit = 12;
    /// A node where traffic may appear (mid-block, not inside a junction).
    bool spawnable = false;
};

struct WalkEdge {
    int to = -1;
    /// A road crossing that waits for this group to be red (-1: no signal).
    int signalGroup = -1;
};

struct WalkNode {
    glm::vec3 position{0};
    std::vector<WalkEdge> edges;
};

class RoadNetwork {
public:
    std::vector<LaneNode> lanes;
    std::vector<WalkNode> walkways;

    /// Sized by the builder; groups beyond it read green.
    std::vector<SignalColor> signals;
    SignalColor signal(int group) const {
        return group >= 0 && group < static_cast<int>(signals.size()) ? signals[static_cast<size_t>(group)]
                                                                       : SignalColor::Green;
    }
    void SetSignal(int group, SignalColor color) {
        if (group >= 0 && group < static_cast<int>(signals.size())) signals[static_cast<size_t>(group)] = color;
    }

    /// Index of the lane node nearest `p` (-1 when there are none).
    int NearestLane(const glm::vec3& p) const;
    int NearestWalk(const glm::vec3& p) const;
};

/// A small deterministic generator (the same sequence on every platform).
class Rng {
public:
    explicit Rng(uint64_t seed = 1) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
    /// [0, n)
    int Range(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }
    /// [lo, hi)
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() % 1000000u) / 1e6f; }

private:
    uint64_t state_;
};

}  // namespace platform::vehicles
