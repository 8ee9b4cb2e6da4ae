/*
 * Turns a road network into adjacency lists and searches them by distance. LanesOf and WalksOf
 * build a graph on first use and hand out a reference to the cached copy. StartLanes and GoalNodes
 * translate a position into nodes with entry costs; the start entries have the form Dijkstra
 * takes, while AStar joins two single nodes. Nodes keep the indices they have in the network, so
 * an index is valid for both, and -1 stands for no node or no predecessor.
 */
#include "gameplay/RouteGraph.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <unordered_map>

namespace gameplay {
namespace veh = platform::vehicles;

namespace {

// A graph built from a network, built again when the network changes.
struct Cache {
    // Weak, so the cache does not keep a network alive. Comparing the locked pointer also stops a
    // new network at a recycled address from passing for the old one.
    std::weak_ptr<veh::RoadNetwork> builtFor;
    RouteGraph graph;

    const RouteGraph& Of(const std::shared_ptr<veh::RoadNetwork>& net, RouteGraph (*build)(const veh::RoadNetwork&)) {
        // Only a different network object triggers a rebuild; edits made inside the same network
        // are not noticed. A rebuild overwrites the graph in place, so references returned earlier
        // then show the new network.
        if (builtFor.lock() != net) {
            graph = net ? build(*net) : RouteGraph{};
            builtFor = net;
        }
        return graph;
    }
};

}  // namespace

// Lanes in their driving direction, plus what a driver may do that the
// traffic's lanes leave out: change lanes along a block (from a node to the
// node after the one beside it), and at a stop line take any way out of the
// junction that the lane beside it may take.
RouteGraph RouteGraph::Lanes(const veh::RoadNetwork& net) {
    RouteGraph g;
    const size_t n = net.lanes.size();
    g.pos.resize(n);
    g.signal.resize(n);
    g.next.resize(n);
    g.lane.resize(n);
    for (size_t i = 0; i < n; ++i) {
        g.pos[i] = net.lanes[i].position;
        g.signal[i] = net.lanes[i].signalGroup;
        g.next[i] = net.lanes[i].next;
        // next and lane start out equal; the links added further down go into next alone, which
        // keeps lane free of lane changes.
        g.lane[i] = net.lanes[i].next;
    }
    // The next node straight along the block, -1 at a stop line (what
    // follows it is the junction) or inside a turn.
    std::vector<int> ahead(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const veh::LaneNode& l = net.lanes[i];
        if (l.signalGroup >= 0) continue;
        for (int m : l.next) {
            const glm::vec3 d = Flat(net.lanes[static_cast<size_t>(m)].position - l.position);
            // More than 5 m away and within about 8 degrees of the lane's direction, which rules
            // out turns. If several successors qualify, the last one wins.
            if (glm::length(d) > 5 && glm::dot(glm::normalize(d), l.direction) > 0.99f) ahead[i] = m;
        }
    }
    // Nodes bucketed by position, so that the one beside a node is found quickly.
    std::unordered_map<long long, std::vector<size_t>> cells;
    // Packs a 10 m cell into one number, x in the upper half and z in the lower. The offset keeps
    // z positive, so that its sign bits do not spill into the x half: z = -13 falls in cell -2,
    // stored as 1048574.
    auto key = [](const glm::vec3& p) {
        return (static_cast<long long>(std::floor(p.x / 10)) << 32) ^
               static_cast<long long>(std::floor(p.z / 10) + (1 << 20));
    };
    for (size_t i = 0; i < n; ++i) cells[key(g.pos[i])].push_back(i);
    // Calls fn for each node that runs the same way and lies 2 to 5 m to the side, at most 1 m
    // ahead or behind. Searching the 3 by 3 cells around the node is enough, because a cell is
    // wider than that reach.
    auto besides = [&](size_t a, auto&& fn) {
        const veh::LaneNode& la = net.lanes[a];
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                auto it = cells.find(key(g.pos[a] + glm::vec3(dx * 10, 0, dz * 10)));
                if (it == cells.end()) continue;
                for (size_t b : it->second) {
                    const veh::LaneNode& lb = net.lanes[b];
                    if (b == a || glm::dot(la.direction, lb.direction) < 0.99f) continue;
                    const glm::vec3 d = Flat(lb.position - la.position);
                    const float along = glm::dot(d, la.direction);
                    const float lateral = glm::length(d - la.direction * along);
                    if (std::abs(along) <= 1 && lateral >= 2 && lateral <= 5) fn(b);
                }
            }
    };
    // Skips a successor that is already listed, since several neighbours can offer the same one.
    auto link = [&](size_t a, int m) {
        if (std::find(g.next[a].begin(), g.next[a].end(), m) == g.next[a].end()) g.next[a].push_back(m);
    };
    for (size_t a = 0; a < n; ++a) {
        // With parallel lanes a1 to a2 and b1 to b2, this adds a1 to b2, and b1 to a2 when the
        // loop reaches b1. A change therefore always gains ground instead of stepping sideways.
        if (ahead[a] >= 0) {
            besides(a, [&](size_t b) {
                if (ahead[b] >= 0) link(a, ahead[b]);
            });
        } else if (net.lanes[a].signalGroup >= 0) {
            besides(a, [&](size_t b) {
                if (net.lanes[b].signalGroup >= 0)
                    for (int m : net.lanes[b].next) link(a, m);
            });
        }
    }
    return g;
}

RouteGraph RouteGraph::Walks(const veh::RoadNetwork& net) {
    RouteGraph g;
    const size_t n = net.walkways.size();
    g.pos.resize(n);
    // Walkway nodes carry no signal group, which -1 marks as it does for lanes.
    g.signal.assign(n, -1);
    g.next.resize(n);
    for (size_t i = 0; i < n; ++i) {
        g.pos[i] = net.walkways[i].position;
        for (const veh::WalkEdge& e : net.walkways[i].edges) g.next[i].push_back(e.to);
    }
    g.lane = g.next;
    return g;
}

const RouteGraph& RouteGraph::LanesOf(const std::shared_ptr<veh::RoadNetwork>& net) {
    // Each graph kind has its own cache, so asking for lanes and walkways in turn does not force
    // rebuilds.
    static Cache cache;
    return cache.Of(net, &Lanes);
}

const RouteGraph& RouteGraph::WalksOf(const std::shared_ptr<veh::RoadNetwork>& net) {
    static Cache cache;
    return cache.Of(net, &Walks);
}

RouteGraph::Reach RouteGraph::Dijkstra(const std::vector<Entry>& starts) const {
    const size_t n = pos.size();
    Reach r{std::vector<float>(n, 1e30f), std::vector<int>(n, -1)};
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    for (auto [s, c] : starts)
        if (s >= 0 && c < r.cost[static_cast<size_t>(s)]) {
            r.cost[static_cast<size_t>(s)] = c;
            open.push({c, s});
        }
    while (!open.empty()) {
        const auto [c, at] = open.top();
        open.pop();
        // The queue cannot lower an entry's cost, so improved nodes are pushed again; this drops
        // the outdated copies.
        if (c > r.cost[static_cast<size_t>(at)]) continue;
        for (int m : next[static_cast<size_t>(at)]) {
            const float nc = c + glm::distance(pos[static_cast<size_t>(at)], pos[static_cast<size_t>(m)]);
            if (nc >= r.cost[static_cast<size_t>(m)]) continue;
            r.cost[static_cast<size_t>(m)] = nc;
            r.came[static_cast<size_t>(m)] = at;
            open.push({nc, m});
        }
    }
    return r;
}

// The estimate is the straight distance to the goal. Edge costs are straight distances too, so it
// never exceeds the real remainder, and the route is shortest once the goal is popped.
std::vector<int> RouteGraph::AStar(int from, int to) const {
    if (from < 0 || to < 0) return {};
    const size_t n = pos.size();
    std::vector<float> cost(n, 1e30f);
    std::vector<int> came(n, -1);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    cost[static_cast<size_t>(from)] = 0;
    open.push({0, from});
    const glm::vec3 goal = pos[static_cast<size_t>(to)];
    while (!open.empty()) {
        const int at = open.top().second;
        open.pop();
        if (at == to) break;
        const float here = cost[static_cast<size_t>(at)];
        for (int m : next[static_cast<size_t>(at)]) {
            const float c = here + glm::distance(pos[static_cast<size_t>(at)], pos[static_cast<size_t>(m)]);
            if (c >= cost[static_cast<size_t>(m)]) continue;
            cost[static_cast<size_t>(m)] = c;
            came[static_cast<size_t>(m)] = at;
            open.push({c + glm::distance(pos[static_cast<size_t>(m)], goal), m});
        }
    }
    // Equal ends are let through, because that node has no predecessor and yet the answer is the
    // node itself.
    if (from != to && came[static_cast<size_t>(to)] < 0) return {};
    std::vector<int> out;
    for (int at = to; at >= 0; at = at == from ? -1 : came[static_cast<size_t>(at)]) out.push_back(at);
    std::reverse(out.begin(), out.end());
    return out;
}

int RouteGraph::NearestNode(const glm::vec3& p) const {
    int best = -1;
    float bestD = 1e30f;
    for (size_t i = 0; i < pos.size(); ++i) {
        // Height is ignored, and -1 comes back only when no node is found.
        const float d = FlatLength(pos[i] - p);
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

template <class Fn>
void RouteGraph::ForEachEdge(const std::vector<std::vector<int>>& edges, const glm::vec3& q, Fn&& fn) const {
    for (size_t a = 0; a < pos.size(); ++a)
        for (int b : edges[a]) {
            const glm::vec3 pa = pos[a], pb = pos[static_cast<size_t>(b)];
            const glm::vec3 seg = Flat(pb - pa);
            const float len = glm::length(seg);
            // An edge this short has no usable direction, and dividing by its length could divide
            // by zero.
            if (len < 1e-3f) continue;
            const glm::vec3 dir = seg / len;
            // For an edge from (0, 0, 0) to (10, 0, 0) and q at (4, 1, 3), t is 4 and lateral is
            // 3. t is not clamped: it is negative before a and above len past b.
            const float t = glm::dot(Flat(q - pa), dir);
            const float lateral = glm::length(Flat(q - pa) - dir * t);
            fn(a, b, dir, len, t, lateral);
        }
}

// heading must be a unit vector on the ground, since its dot products are read as metres and as
// cosines.
std::vector<RouteGraph::Entry> RouteGraph::StartLanes(const glm::vec3& p, const glm::vec3& heading) const {
    std::vector<Entry> out;
    ForEachEdge(lane, p, [&](size_t, int b, const glm::vec3& dir, float len, float t, float lateral) {
        // The edge may diverge from the heading by up to about 72 degrees, which admits turns. Its
        // last metre is excluded, so the vehicle is not sent to a node it is already reaching.
        if (glm::dot(dir, heading) < 0.3f || t < -2 || t > len - 1 || lateral > 3.5f) return;
        out.push_back({b, FlatLength(pos[static_cast<size_t>(b)] - p) + 3 * lateral});
    });
    if (!out.empty()) return out;
    int best = -1;
    float bestScore = 1e30f;
    for (size_t i = 0; i < pos.size(); ++i) {
        const glm::vec3 d = Flat(pos[i] - p);
        const float along = glm::dot(d, heading);
        if (along < 2) continue;
        // Sideways distance weighs four times: a node 10 m ahead and 3 m aside scores 22 and beats
        // one 25 m straight ahead. Nodes less than 2 m ahead are not considered.
        const float score = along + 4 * glm::length(d - heading * along);
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) out.push_back({best, bestScore});
    return out;
}

std::vector<RouteGraph::Entry> RouteGraph::GoalNodes(const glm::vec3& goal, const glm::vec3& facing) const {
    std::vector<Entry> out;
    ForEachEdge(next, goal, [&](size_t a, int, const glm::vec3& dir, float len, float t, float lateral) {
        // The goal must lie at least 0.5 m past a, so the vehicle reaches it while driving
        // forward, and may lie up to 2.5 m beyond b.
        if (t < 0.5f || t > len + 2.5f || lateral > 2.5f) return;
        float extra = 4 * lateral;
        // A zone may face either way along its road; the lane under it decides.
        if (glm::dot(dir, facing) < 0.5f) extra += 1;
        out.push_back({static_cast<int>(a), extra});
    });
    return out;
}

}  // namespace gameplay
