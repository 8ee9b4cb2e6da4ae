#pragma once
// The street map as a graph for the driver bot: the lanes a driver may take
// (lane changes and the ways out of a junction included) or the walkways,
// and the searches over them.
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/vehicles/road_network.h"

namespace gameplay {

// Ground-plane helpers shared by the graph and the bot.
inline glm::vec3 Flat(const glm::vec3& v) { return {v.x, 0, v.z}; }
inline float FlatLength(const glm::vec3& v) { return glm::length(Flat(v)); }
inline glm::vec3 FlatDir(const glm::vec3& v) {
    const glm::vec3 f = Flat(v);
    const float l = glm::length(f);
    return l > 1e-5f ? f / l : glm::vec3(0, 0, 1);
}

class RouteGraph {
public:
    std::vector<glm::vec3> pos;
    std::vector<int> signal;
    std::vector<std::vector<int>> next;
    // Lane edges only (no lane changes), for placing goals on the road.
    std::vector<std::vector<int>> lane;

    /// Costs from the starts to every node, and where each was reached from.
    struct Reach {
        std::vector<float> cost;
        std::vector<int> came;
    };
    /// A node and the cost of starting or ending there.
    using Entry = std::pair<int, float>;

    /// Built once per network and kept while it lives.
    static const RouteGraph& LanesOf(const std::shared_ptr<platform::vehicles::RoadNetwork>& net);
    static const RouteGraph& WalksOf(const std::shared_ptr<platform::vehicles::RoadNetwork>& net);

    Reach Dijkstra(const std::vector<Entry>& starts) const;
    /// Nodes from `from` to `to`, both included; empty when there is no way.
    std::vector<int> AStar(int from, int to) const;
    int NearestNode(const glm::vec3& p) const;
    /// Where a vehicle at `p` heading `heading` may drive to first: the ends
    /// of the lane edges it is on (a turn counts, even half taken), each with
    /// the distance to it; else the nearest node ahead.
    std::vector<Entry> StartLanes(const glm::vec3& p, const glm::vec3& heading) const;
    /// Nodes from which the vehicle can drive straight onto `goal`: edges
    /// (a, b) with `goal` between their ends, close to the line; each with
    /// its extra cost (the lateral offset, and going against the zone).
    std::vector<Entry> GoalNodes(const glm::vec3& goal, const glm::vec3& facing) const;

private:
    static RouteGraph Lanes(const platform::vehicles::RoadNetwork& net);
    static RouteGraph Walks(const platform::vehicles::RoadNetwork& net);
    // Calls fn(a, b, dir, len, t, lateral) for every edge of `edges` that is
    // not a point: its direction and length, and where `q` stands along it
    // and beside it.
    template <class Fn>
    void ForEachEdge(const std::vector<std::vector<int>>& edges, const glm::vec3& q, Fn&& fn) const;
};

}  // namespace gameplay
