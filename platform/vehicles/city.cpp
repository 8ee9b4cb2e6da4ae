#include "platform/vehicles/city.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/render/static_batch.h"
#include "platform/vehicles/city_look.h"

namespace platform::vehicles {

namespace {

enum Dir { kNorth, kSouth, kEast, kWest };
// Metres: a tree's solid trunk across; the barrier round the city, how far
// past the outer sidewalks, how thick, how high it looks and how high it
// stops things.
constexpr float kTrunkWidth = 0.4f;
constexpr float kBoundaryGap = 2;
constexpr float kBoundaryThickness = 0.6f;
constexpr float kBoundaryHeight = 1.1f;
constexpr float kBoundaryReach = 4;
const glm::vec3 kDirs[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
// Right-hand side seen from above: north (0, 0, 1) gives east (1, 0, 0). Lanes are offset to this
// side, so traffic keeps right.
glm::vec3 RightOf(const glm::vec3& d) { return glm::vec3(d.z, 0, -d.x); }
int Opposite(int d) { return d ^ 1; }
int GroupOf(int d) { return (d == kEast || d == kWest) ? 0 : 1; }

// The position is in world space even under a parent, so callers add offsets to the world position
// of the building or post, not to zero.
GameObject* Visual(const std::string& name, Transform* parent, const std::shared_ptr<Mesh>& mesh,
                   const std::shared_ptr<Material>& mat, const glm::vec3& pos) {
    auto* go = GameObject::Create(name, parent);
    go->transform()->SetPosition(pos);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->sharedMaterial = mat;
    return go;
}

// Nodes are handled by index because the lane vector may move its contents as it grows. Links are
// one-way, from a to b, and a group of -1 means that no signal applies. The direction passed to
// Add must not be zero, as it is normalised.
struct LaneBuilder {
    RoadNetwork& net;
    int Add(const glm::vec3& p, const glm::vec3& d, float speed, int group = -1, bool spawnable = false) {
        LaneNode n;
        n.position = p;
        n.direction = glm::normalize(d);
        n.speedLimit = speed;
        n.signalGroup = group;
        n.spawnable = spawnable;
        net.lanes.push_back(n);
        return static_cast<int>(net.lanes.size()) - 1;
    }
    void Link(int a, int b) { net.lanes[static_cast<size_t>(a)].next.push_back(b); }
};

// The road grid a CityDesc describes: where the centre lines are and which
// ways the roads leave each intersection.
struct Grid {
    const CityDesc& desc;
    int nz, nx, lanes;
    float B;  // between road centre lines
    float W;  // half road width
    float S;  // sidewalk width
    std::vector<float> xs, zs;

    explicit Grid(const CityDesc& d)
        : desc(d),
          nz(std::max(2, d.roadsAlongZ)),
          nx(std::max(2, d.roadsAlongX)),
          lanes(std::max(1, d.lanesPerDirection)),
          B(d.blockSize),
          W(d.laneWidth * static_cast<float>(lanes)),
          S(d.sidewalkWidth),
          xs(static_cast<size_t>(nz)),
          zs(static_cast<size_t>(nx)) {
        for (int i = 0; i < nz; ++i) xs[static_cast<size_t>(i)] = static_cast<float>(i - nz / 2) * B;
        for (int j = 0; j < nx; ++j) zs[static_cast<size_t>(j)] = static_cast<float>(j - nx / 2) * B;
    }
    glm::vec3 centre(int i, int j) const { return glm::vec3(xs[static_cast<size_t>(i)], 0, zs[static_cast<size_t>(j)]); }
    // Whether the road leaves intersection (i, j) in direction d.
    bool hasArm(int i, int j, int d) const {
        switch (d) {
            case kNorth: return j + 1 < nx;
            case kSouth: return j > 0;
            case kEast: return i + 1 < nz;
            default: return i > 0;
        }
    }
    static std::pair<int, int> step(int i, int j, int d) {
        switch (d) {
            case kNorth: return std::pair{i, j + 1};
            case kSouth: return std::pair{i, j - 1};
            case kEast: return std::pair{i + 1, j};
            default: return std::pair{i - 1, j};
        }
    }
};

using Key = std::tuple<int, int, int, int>;  // intersection i, j, then a direction and lane, or a corner

// Flat pieces lie on the ground: they cast no shadow.
GameObject* Flat(GameObject* go) {
    go->GetComponent<MeshRenderer>()->castShadows = false;
    return go;
}

void AddLanes(const Grid& g, RoadNetwork& net) {
    const CityDesc& desc = g.desc;
    const int lanes = g.lanes;
    LaneBuilder lb{net};
    std::map<Key, int> entries, stops;
    const float stopBack = g.W + g.S + 1;  // stop lines sit before the crossings
    for (int i = 0; i < g.nz; ++i)
        for (int j = 0; j < g.nx; ++j)
            for (int d = 0; d < 4; ++d) {
                if (!g.hasArm(i, j, d)) continue;
                auto [ti, tj] = Grid::step(i, j, d);
                const glm::vec3 dir = kDirs[d];
                for (int k = 0; k < lanes; ++k) {
                    const glm::vec3 off = RightOf(dir) * (desc.laneWidth * (static_cast<float>(k) + 0.5f));
                    const glm::vec3 a = g.centre(i, j) + dir * (g.W + 2) + off;
                    const glm::vec3 b = g.centre(ti, tj) - dir * stopBack + off;
                    const int entry = lb.Add(a, dir, desc.laneSpeed);
                    const int mid = lb.Add((a + b) * 0.5f, dir, desc.laneSpeed, -1, true);
                    const int stop = lb.Add(b, dir, desc.laneSpeed, desc.trafficLights ? GroupOf(d) : -1);
                    lb.Link(entry, mid);
                    lb.Link(mid, stop);
                    entries[{i, j, d, k}] = entry;
                    stops[{ti, tj, d, k}] = stop;
                }
            }
    for (auto& [key, stop] : stops) {
        auto [i, j, d, k] = key;
        const glm::vec3 dir = kDirs[d];
        std::vector<int> allowed, any;
        for (int e = 0; e < 4; ++e) {
            if (e == Opposite(d) || !entries.count({i, j, e, k})) continue;
            any.push_back(e);
            const bool straight = e == d;
            const bool right = kDirs[e] == RightOf(dir);
            const bool left = !straight && !right;
            if (straight || (k == lanes - 1 && right) || (k == 0 && left)) allowed.push_back(e);
        }
        const std::vector<int>& exits = allowed.empty() ? any : allowed;
        const glm::vec3 s = net.lanes[static_cast<size_t>(stop)].position;
        for (int e : exits) {
            const int entry = entries[{i, j, e, k}];
            if (e == d) {
                lb.Link(stop, entry);
                continue;
            }
            const glm::vec3 en = net.lanes[static_cast<size_t>(entry)].position;
            const glm::vec3 corner = s + dir * glm::dot(en - s, dir);
            const glm::vec3 m = s * 0.25f + corner * 0.5f + en * 0.25f;
            const int mid = lb.Add(m, en - s, desc.turnSpeed);
            lb.Link(stop, mid);
            lb.Link(mid, entry);
        }
    }
}

void AddWalkways(const Grid& g, RoadNetwork& net) {
    const float W = g.W, S = g.S;
    const int nz = g.nz, nx = g.nx;
    auto cornerPos = [&](int i, int j, int sx, int sz) {
        return g.centre(i, j) + glm::vec3(static_cast<float>(sx) * (W + S * 0.5f), 0, static_cast<float>(sz) * (W + S * 0.5f));
    };
    std::map<Key, int> corners;
    auto addWalk = [&](const glm::vec3& p) {
        net.walkways.push_back({p, {}});
        return static_cast<int>(net.walkways.size()) - 1;
    };
    auto linkWalk = [&](int a, int b, int group) {
        net.walkways[static_cast<size_t>(a)].edges.push_back({b, group});
        net.walkways[static_cast<size_t>(b)].edges.push_back({a, group});
    };
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nx; ++j)
            for (int sx : {-1, 1})
                for (int sz : {-1, 1}) corners[{i, j, sx, sz}] = addWalk(cornerPos(i, j, sx, sz));
    auto sidewalk = [&](int a, int b) {
        // Two nodes in between, so that pedestrians appear along the block too.
        const glm::vec3 pa = net.walkways[static_cast<size_t>(a)].position;
        const glm::vec3 pb = net.walkways[static_cast<size_t>(b)].position;
        const int m1 = addWalk(glm::mix(pa, pb, 1.0f / 3.0f));
        const int m2 = addWalk(glm::mix(pa, pb, 2.0f / 3.0f));
        linkWalk(a, m1, -1);
        linkWalk(m1, m2, -1);
        linkWalk(m2, b, -1);
    };
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nx; ++j) {
            for (int sx : {-1, 1})
                if (j + 1 < nx) sidewalk(corners[{i, j, sx, 1}], corners[{i, j + 1, sx, -1}]);
            for (int sz : {-1, 1})
                if (i + 1 < nz) sidewalk(corners[{i, j, 1, sz}], corners[{i + 1, j, -1, sz}]);
            const int lights = g.desc.trafficLights ? 1 : 0;
            // Crossings over each arm wait for the traffic that uses that arm.
            linkWalk(corners[{i, j, 1, 1}], corners[{i, j, -1, 1}], g.hasArm(i, j, kNorth) && lights ? 1 : -1);
            linkWalk(corners[{i, j, 1, -1}], corners[{i, j, -1, -1}], g.hasArm(i, j, kSouth) && lights ? 1 : -1);
            linkWalk(corners[{i, j, 1, 1}], corners[{i, j, 1, -1}], g.hasArm(i, j, kEast) && lights ? 0 : -1);
            linkWalk(corners[{i, j, -1, 1}], corners[{i, j, -1, -1}], g.hasArm(i, j, kWest) && lights ? 0 : -1);
        }
}

void AddGround(const Grid& g, const City& city, Transform* rt, const CityLook& look) {
    const float B = g.B;
    const glm::vec3 lo = city.min - glm::vec3(B * 0.5f, 0, B * 0.5f);
    const glm::vec3 hi = city.max + glm::vec3(B * 0.5f, 0, B * 0.5f);
    const glm::vec3 extent = hi - lo;
    auto* ground = GameObject::Create("Ground", rt);
    ground->transform()->SetPosition({(lo.x + hi.x) * 0.5f, 0, (lo.z + hi.z) * 0.5f});
    // In tiles a block wide: the haze is worked out at their corners.
    const int tilesX = std::max(1, static_cast<int>(std::round(extent.x / B)));
    const int tilesZ = std::max(1, static_cast<int>(std::round(extent.z / B)));
    const glm::vec2 tile(extent.x / static_cast<float>(tilesX), extent.z / static_cast<float>(tilesZ));
    auto tileMesh = TiledPlane(tile, 6);
    for (int i = 0; i < tilesX; ++i)
        for (int j = 0; j < tilesZ; ++j)
            Flat(Visual("Grass", ground->transform(), tileMesh, look.grass,
                        {lo.x + (static_cast<float>(i) + 0.5f) * tile.x, 0, lo.z + (static_cast<float>(j) + 0.5f) * tile.y}));
    auto* groundCol = ground->AddComponent<BoxCollider>();
    groundCol->size = {extent.x, 1, extent.z};
    groundCol->center = {0, -0.5f, 0};
}

// Road surface: a bare square at each intersection; between two, a crossing
// piece at each end (zebra, stop line) and the lane lines in the middle, all
// at one height (overlapping surfaces would flicker).
void AddRoads(const Grid& g, Transform* rt, const RoadPaint& paint, const CityLook& look) {
    const float B = g.B, W = g.W;
    auto* roads = GameObject::Create("Roads", rt);
    Transform* rr = roads->transform();
    constexpr float kRoadY = 0.02f;
    const float crossing = paint.crossingLength(), middle = paint.middleLength();
    auto square = RoadPieceMesh({0, 0, 1}, 2 * W, 2 * W, look.junction);
    for (int i = 0; i < g.nz; ++i)
        for (int j = 0; j < g.nx; ++j) {
            const glm::vec3 c = g.centre(i, j);
            Flat(Visual("Junction", rr, square, look.road, c + glm::vec3(0, kRoadY, 0)));
            for (int d : {kNorth, kEast}) {
                if (!g.hasArm(i, j, d)) continue;
                const glm::vec3 dir = kDirs[d];
                const glm::vec3 y(0, kRoadY, 0);
                Flat(Visual("Crossing", rr, RoadPieceMesh(dir, crossing, 2 * W, look.crossing), look.road,
                            c + dir * (W + crossing * 0.5f) + y));
                Flat(Visual("Crossing", rr, RoadPieceMesh(-dir, crossing, 2 * W, look.crossing), look.road,
                            c + dir * (B - W - crossing * 0.5f) + y));
                Flat(Visual("Road", rr, RoadPieceMesh(dir, middle, 2 * W, look.lanes), look.road, c + dir * (B * 0.5f) + y));
            }
        }
}

// The four buildings of the block centred on `c`, each with its roof.
void AddBuildings(const Grid& g, Transform* br, const CityLook& look, const glm::vec3& c, Rng& rng, Rng& roofs) {
    const CityDesc& desc = g.desc;
    const float lot = (g.B - 2 * (g.W + g.S + 1)) * 0.5f;  // two lots a side
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            const float w = lot - 2 - rng.Uniform(0, 4);
            const float d = lot - 2 - rng.Uniform(0, 4);
            const float h = rng.Uniform(desc.minBuildingHeight, desc.maxBuildingHeight);
            const glm::vec3 p = c + glm::vec3((static_cast<float>(a) - 0.5f) * lot, h * 0.5f,
                                              (static_cast<float>(b) - 0.5f) * lot);
            const auto& facade = look.facades[static_cast<size_t>(rng.Range(static_cast<int>(look.facades.size())))];
            GameObject* building = Visual("Building", br, FacadeMesh({w, h, d}), facade, p);
            building->AddComponent<BoxCollider>()->size = {w, h, d};
            // The roof: gravel inside a low parapet, sometimes a
            // stair house or a plant room on it.
            Transform* bt = building->transform();
            Visual("Roof", bt, TiledPlane({w, d}, 4), look.roof, p + glm::vec3(0, h * 0.5f, 0));
            Visual("Parapet", bt, InProps(ParapetMesh({w, d}, 0.35f, 0.6f), Prop::Trim), look.props, p + glm::vec3(0, h * 0.5f, 0));
            if (roofs.Uniform(0, 1) < 0.6f) {
                const glm::vec3 size(roofs.Uniform(2.5f, 5), roofs.Uniform(1.8f, 3), roofs.Uniform(2.5f, 5));
                const glm::vec3 at(roofs.Uniform(-0.25f, 0.25f) * w, h * 0.5f + size.y * 0.5f,
                                   roofs.Uniform(-0.25f, 0.25f) * d);
                Visual("RoofHouse", bt, InProps(TiledBox(size, {2, 2}, BoxFaces::NoBottom), Prop::Trim), look.props,
                       p + at);
            }
        }
}

// Trees between the pavement and the buildings of the block centred on `c`,
// clear of the corners. Their trunks are solid: one set of boxes a block,
// which costs what one collider does, and no vehicle on the road or person
// on the pavement is near enough to touch it.
void AddTrees(const Grid& g, Transform* br, const CityLook& look, const glm::vec3& c, Rng& roofs,
              const std::vector<std::shared_ptr<Mesh>>& trunks, const std::shared_ptr<Mesh>& crown) {
    const float B = g.B;
    std::vector<BoxSetCollider::Box> wood;
    const float inner = g.W + g.S + 1.0f - B * 0.5f;  // from the block centre, negative
    for (int side = 0; side < 4; ++side) {
        const glm::vec3 n = kDirs[side];
        const glm::vec3 along = RightOf(n);
        for (float t : {-B * 0.25f, 0.0f, B * 0.25f}) {
            if (roofs.Uniform(0, 1) < 0.35f) continue;
            const glm::vec3 at = c - n * inner + along * t;
            // One of five trunks: trees are many, and each triangle counts.
            const auto kind = static_cast<size_t>(std::clamp(static_cast<int>(roofs.Uniform(0, 5)), 0, 4));
            const float trunk = 1.75f + 0.25f * static_cast<float>(kind);
            // The crown is over the heads of people.
            wood.push_back({at - c + glm::vec3(0, trunk * 0.5f, 0), {kTrunkWidth, trunk, kTrunkWidth}});
            Visual("Trunk", br, trunks[kind], look.props, at + glm::vec3(0, trunk * 0.5f, 0));
            Visual("Crown", br, crown, look.props, at + glm::vec3(0, trunk * 1.3f, 0));
        }
    }
    if (!wood.empty()) {
        auto* trees = GameObject::Create("Trees", br);
        trees->transform()->SetPosition(c);
        trees->AddComponent<BoxSetCollider>()->SetBoxes(std::move(wood));
    }
}

// Blocks: a paved slab with a kerb along its edge, and the buildings.
void AddBlocks(const Grid& g, Transform* rt, const CityLook& look, Rng& rng) {
    auto* blocks = GameObject::Create("Blocks", rt);
    Transform* br = blocks->transform();
    const float slabSide = g.B - 2 * g.W;
    auto slab = TiledBox({slabSide, 0.05f, slabSide}, {1.5f, 1.5f}, BoxFaces::NoBottom);
    auto kerbSide = TiledBox({slabSide, 0.1f, 0.22f}, {1.0f, 1.0f}, BoxFaces::NoBottom);
    auto kerbEnd = TiledBox({0.22f, 0.1f, slabSide - 0.44f}, {1.0f, 1.0f}, BoxFaces::NoBottom);
    Rng roofs(g.desc.seed * 31 + 7);
    const auto crown = InProps(Mesh::Sphere(1.0f, 5), Prop::Crown);
    std::vector<std::shared_ptr<Mesh>> trunks;
    for (int k = 0; k < 5; ++k) trunks.push_back(InProps(Mesh::Cylinder(0.15f, 1.75f + 0.25f * static_cast<float>(k), 4), Prop::Trunk));
    for (int i = 0; i + 1 < g.nz; ++i)
        for (int j = 0; j + 1 < g.nx; ++j) {
            const glm::vec3 c = (g.centre(i, j) + g.centre(i + 1, j + 1)) * 0.5f;
            Flat(Visual("Sidewalk", br, slab, look.paving, c + glm::vec3(0, 0.025f, 0)));
            const float e = slabSide * 0.5f - 0.11f;
            for (float sz : {-e, e}) Flat(Visual("Kerb", br, kerbSide, look.kerb, c + glm::vec3(0, 0.05f, sz)));
            for (float sx : {-e, e}) Flat(Visual("Kerb", br, kerbEnd, look.kerb, c + glm::vec3(sx, 0.05f, 0)));
            if (!g.desc.buildings) continue;
            AddBuildings(g, br, look, c, rng, roofs);
            AddTrees(g, br, look, c, roofs, trunks, crown);
        }
}

// A barrier round the whole grid, past the outer sidewalks: no vehicle
// leaves the streets for the bare ground beyond. Its collider stands taller
// than the barrier looks, so nothing vaults it either.
void AddBoundary(const Grid& g, City& city, Transform* rt, const CityLook& look) {
    auto* edge = GameObject::Create("Boundary", rt);
    const float out = g.W + g.S + kBoundaryGap + kBoundaryThickness * 0.5f;  // from the outer road centre lines
    const glm::vec3 lo2 = city.min - glm::vec3(out, 0, out), hi2 = city.max + glm::vec3(out, 0, out);
    const glm::vec3 ringMiddle = (lo2 + hi2) * 0.5f;
    const float spanX = hi2.x - lo2.x + kBoundaryThickness, spanZ = hi2.z - lo2.z + kBoundaryThickness;
    struct Side {
        glm::vec3 at, size;
    };
    const Side sides[] = {
        {{ringMiddle.x, 0, lo2.z}, {spanX, 0, kBoundaryThickness}}, {{ringMiddle.x, 0, hi2.z}, {spanX, 0, kBoundaryThickness}},
        {{lo2.x, 0, ringMiddle.z}, {kBoundaryThickness, 0, spanZ}}, {{hi2.x, 0, ringMiddle.z}, {kBoundaryThickness, 0, spanZ}},
    };
    for (const Side& side : sides) {
        auto* wall = GameObject::Create("Barrier", edge->transform());
        wall->transform()->SetPosition(side.at);
        auto* solid = wall->AddComponent<BoxCollider>();
        solid->size = {side.size.x, kBoundaryReach, side.size.z};
        solid->center = {0, kBoundaryReach * 0.5f, 0};
        Visual("Wall", wall->transform(), TiledBox({side.size.x, kBoundaryHeight, side.size.z}, {1.5f, 1.5f}, BoxFaces::NoBottom),
               look.kerb, side.at + glm::vec3(0, kBoundaryHeight * 0.5f, 0));
    }
    city.boundaryMin = lo2 + glm::vec3(kBoundaryThickness * 0.5f, 0, kBoundaryThickness * 0.5f);
    city.boundaryMax = hi2 - glm::vec3(kBoundaryThickness * 0.5f, 0, kBoundaryThickness * 0.5f);
}

// The lamp materials of both groups, the controller that cycles them, and a
// post at every corner of every intersection when the city has lights.
void AddSignals(const Grid& g, City& city, const CityLook& look) {
    GameObject* root = city.root;
    Transform* rt = root->transform();
    const float W = g.W;
    const Color dim[3] = {{0.35f, 0.05f, 0.05f, 1}, {0.35f, 0.3f, 0.05f, 1}, {0.05f, 0.3f, 0.08f, 1}};
    for (int grp = 0; grp < 2; ++grp) {
        const std::string n = "Group" + std::to_string(grp);
        city.lamps[static_cast<size_t>(grp)] = {Material::Create("LampRed" + n, dim[0]),
                                                Material::Create("LampYellow" + n, dim[1]),
                                                Material::Create("LampGreen" + n, dim[2])};
    }
    auto* signals = root->AddComponent<TrafficSignals>();
    signals->network = city.network;
    signals->lamps = city.lamps;
    city.signals = signals;
    if (!g.desc.trafficLights) {
        signals->cycle = false;
        return;
    }
    auto* posts = GameObject::Create("TrafficLights", rt);
    auto post = InProps(Mesh::Box({0.25f, 4.2f, 0.25f}), Prop::Pole);
    // Square lamps: a round one costs a dozen times the triangles and
    // is a few pixels wide.
    auto lamp = Mesh::Box({0.26f, 0.26f, 0.08f});
    auto head = InProps(Mesh::Box({0.4f, 1.1f, 0.3f}), Prop::Pole);
    for (int i = 0; i < g.nz; ++i)
        for (int j = 0; j < g.nx; ++j)
            for (int sx : {-1, 1})
                for (int sz : {-1, 1}) {
                    const int group = sx * sz > 0 ? 1 : 0;
                    const glm::vec3 p = g.centre(i, j) + glm::vec3(static_cast<float>(sx) * (W + 0.6f), 0,
                                                                   static_cast<float>(sz) * (W + 0.6f));
                    auto* pole = Visual("Post", posts->transform(), post, look.props, p + glm::vec3(0, 2.1f, 0));
                    pole->AddComponent<BoxCollider>()->size = {0.25f, 4.2f, 0.25f};
                    Visual("Head", pole->transform(), head, look.props, p + glm::vec3(0, 4.3f, 0));
                    const SignalLamps& l = city.lamps[static_cast<size_t>(group)];
                    Visual("Red", pole->transform(), lamp, l.red, p + glm::vec3(0, 4.65f, 0.18f));
                    Visual("Yellow", pole->transform(), lamp, l.yellow, p + glm::vec3(0, 4.3f, 0.18f));
                    Visual("Green", pole->transform(), lamp, l.green, p + glm::vec3(0, 3.95f, 0.18f));
                }
    // Few triangles and six lamp materials: one draw per material for
    // the whole city beats six per block.
    CombineStatic(posts, 1e6f);
}

}  // namespace

City BuildCity(const CityDesc& desc) {
    City city;
    city.network = std::make_shared<RoadNetwork>();
    RoadNetwork& net = *city.network;
    net.signals = {SignalColor::Green, SignalColor::Red};
    Rng rng(desc.seed);
    const Grid g(desc);
    city.min = g.centre(0, 0);
    city.max = g.centre(g.nz - 1, g.nx - 1);
    for (int i = 0; i < g.nz; ++i)
        for (int j = 0; j < g.nx; ++j) city.intersections.push_back(g.centre(i, j));
    AddLanes(g, net);
    AddWalkways(g, net);

    GameObject* root = GameObject::Create("City");
    city.root = root;
    Transform* rt = root->transform();
    RoadPaint paint;
    paint.laneWidth = desc.laneWidth;
    paint.lanesPerDirection = g.lanes;
    paint.sidewalkWidth = g.S;
    paint.blockSize = g.B;
    const CityLook look = MakeCityLook(paint);
    AddGround(g, city, rt, look);
    AddRoads(g, rt, paint, look);
    AddBlocks(g, rt, look, rng);
    AddBoundary(g, city, rt, look);
    AddSignals(g, city, look);
    // Nothing of the above moves again: drawn as a few large meshes, one per
    // material and square of about two blocks a side, so that what is behind
    // the camera is still culled. (A software rasteriser pays more for each
    // draw than for the triangles a bigger square brings.)
    CombineStatic(root, 2.25f * g.B);
    return city;
}

// ---- TrafficSignals --------------------------------------------------------

void TrafficSignals::SetState(int group, SignalColor color) {
    // The network is told before the range check, so a group other than 0 and 1 is still passed on
    // and merely has no lamps to light.
    if (network) network->SetSignal(group, color);
    if (group < 0 || group > 1) return;
    const SignalLamps& l = lamps[static_cast<size_t>(group)];
    // An unlit lamp loses only its glow; the dim base colour given at creation stays visible.
    if (l.red) l.red->emissionColor = color == SignalColor::Red ? Color{1, 0.12f, 0.1f, 1} : Color::Black();
    if (l.yellow) l.yellow->emissionColor = color == SignalColor::Yellow ? Color{1, 0.85f, 0.1f, 1} : Color::Black();
    if (l.green) l.green->emissionColor = color == SignalColor::Green ? Color{0.15f, 1, 0.3f, 1} : Color::Black();
}

// Sets both groups outright, so network and lamps agree from the start, before Update begins to
// skip unchanged colours.
void TrafficSignals::Start() {
    clock_ = 0;
    if (!cycle) return;
    SetState(0, SignalColor::Green);
    SetState(1, SignalColor::Red);
}

void TrafficSignals::Update() {
    if (!cycle) return;
    clock_ += Time::deltaTime();
    // Half a cycle serves one group, and group 1 runs the same programme half a cycle later. With
    // green 10, yellow 2 and all-red 1, half is 13: at t = 5 group 0 is green and group 1, at
    // local time 18, is red; at 12.5 both are red; at 13 group 1 turns green. The three times must
    // not add up to zero.
    const float half = greenTime + yellowTime + allRedTime;
    const float t = std::fmod(clock_, 2 * half);
    for (int g = 0; g < 2; ++g) {
        // Adding a full cycle keeps the value from going negative, because fmod keeps the sign of
        // its first argument.
        const float local = std::fmod(t - static_cast<float>(g) * half + 2 * half, 2 * half);
        const SignalColor c = local < greenTime ? SignalColor::Green
                              : local < greenTime + yellowTime ? SignalColor::Yellow
                                                                : SignalColor::Red;
        // Materials are written only when a light changes.
        if (!network || network->signal(g) != c) SetState(g, c);
    }
}

}  // namespace platform::vehicles
