#include "gameplay/DriverBot.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <queue>
#include <string>
#include <unordered_map>

#include "frontend/Constants.h"
#include "gameplay/ArrowLookAt.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/vehicles/traffic.h"

namespace gameplay {
namespace {

namespace veh = platform::vehicles;
using platform::GameObject;
using platform::Transform;

constexpr float kPi = 3.14159265f;

glm::vec3 Flat(const glm::vec3& v) { return {v.x, 0, v.z}; }
float FlatLength(const glm::vec3& v) { return glm::length(Flat(v)); }

// Something of the city (a building, a wall: not a body) on the straight
// line between two points.
bool WallBetween(const glm::vec3& from, const glm::vec3& to) {
    const float dist = glm::distance(from, to);
    platform::RaycastHit hit;
    return dist > 0.5f &&
           platform::Physics::Raycast(from, (to - from) / dist, dist, hit, platform::kAllLayers,
                                      platform::QueryTriggerInteraction::Ignore) &&
           hit.collider && !hit.collider->attachedRigidbody();
}
glm::vec3 FlatDir(const glm::vec3& v) {
    const glm::vec3 f = Flat(v);
    const float l = glm::length(f);
    return l > 1e-5f ? f / l : glm::vec3(0, 0, 1);
}
// Signed angle from `from` to `to` about +Y, radians; positive turns right.
float TurnAngle(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 a = FlatDir(from), b = FlatDir(to);
    const float cross = a.z * b.x - a.x * b.z;
    return std::atan2(cross, glm::dot(a, b));
}

// ---- The map as graphs ------------------------------------------------------------

struct Graph {
    std::vector<glm::vec3> pos;
    std::vector<int> signal;
    std::vector<std::vector<int>> next;
    // Lane edges only (no lane changes), for placing goals on the road.
    std::vector<std::vector<int>> lane;
};

// Lanes in their driving direction, plus what a driver may do that the
// traffic's lanes leave out: change lanes along a block (from a node to the
// node after the one beside it), and at a stop line take any way out of the
// junction that the lane beside it may take.
Graph LaneGraph(const veh::RoadNetwork& net) {
    Graph g;
    const size_t n = net.lanes.size();
    g.pos.resize(n);
    g.signal.resize(n);
    g.next.resize(n);
    g.lane.resize(n);
    for (size_t i = 0; i < n; ++i) {
        g.pos[i] = net.lanes[i].position;
        g.signal[i] = net.lanes[i].signalGroup;
        g.next[i] = net.lanes[i].next;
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
            if (glm::length(d) > 5 && glm::dot(glm::normalize(d), l.direction) > 0.99f) ahead[i] = m;
        }
    }
    // Nodes bucketed by position, so that the one beside a node is found quickly.
    std::unordered_map<long long, std::vector<size_t>> cells;
    auto key = [](const glm::vec3& p) {
        return (static_cast<long long>(std::floor(p.x / 10)) << 32) ^
               static_cast<long long>(std::floor(p.z / 10) + (1 << 20));
    };
    for (size_t i = 0; i < n; ++i) cells[key(g.pos[i])].push_back(i);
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
    auto link = [&](size_t a, int m) {
        if (std::find(g.next[a].begin(), g.next[a].end(), m) == g.next[a].end()) g.next[a].push_back(m);
    };
    for (size_t a = 0; a < n; ++a) {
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

Graph WalkGraph(const veh::RoadNetwork& net) {
    Graph g;
    const size_t n = net.walkways.size();
    g.pos.resize(n);
    g.signal.assign(n, -1);
    g.next.resize(n);
    for (size_t i = 0; i < n; ++i) {
        g.pos[i] = net.walkways[i].position;
        for (const veh::WalkEdge& e : net.walkways[i].edges) g.next[i].push_back(e.to);
    }
    g.lane = g.next;
    return g;
}

// Costs from `starts` to every node, and where each was reached from.
struct Reach {
    std::vector<float> cost;
    std::vector<int> came;
};
Reach Dijkstra(const Graph& g, const std::vector<std::pair<int, float>>& starts) {
    const size_t n = g.pos.size();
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
        if (c > r.cost[static_cast<size_t>(at)]) continue;
        for (int m : g.next[static_cast<size_t>(at)]) {
            const float nc = c + glm::distance(g.pos[static_cast<size_t>(at)], g.pos[static_cast<size_t>(m)]);
            if (nc >= r.cost[static_cast<size_t>(m)]) continue;
            r.cost[static_cast<size_t>(m)] = nc;
            r.came[static_cast<size_t>(m)] = at;
            open.push({nc, m});
        }
    }
    return r;
}

std::vector<int> AStar(const Graph& g, int from, int to) {
    if (from < 0 || to < 0) return {};
    const size_t n = g.pos.size();
    std::vector<float> cost(n, 1e30f);
    std::vector<int> came(n, -1);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    cost[static_cast<size_t>(from)] = 0;
    open.push({0, from});
    const glm::vec3 goal = g.pos[static_cast<size_t>(to)];
    while (!open.empty()) {
        const int at = open.top().second;
        open.pop();
        if (at == to) break;
        const float here = cost[static_cast<size_t>(at)];
        for (int m : g.next[static_cast<size_t>(at)]) {
            const float c = here + glm::distance(g.pos[static_cast<size_t>(at)], g.pos[static_cast<size_t>(m)]);
            if (c >= cost[static_cast<size_t>(m)]) continue;
            cost[static_cast<size_t>(m)] = c;
            came[static_cast<size_t>(m)] = at;
            open.push({c + glm::distance(g.pos[static_cast<size_t>(m)], goal), m});
        }
    }
    if (from != to && came[static_cast<size_t>(to)] < 0) return {};
    std::vector<int> out;
    for (int at = to; at >= 0; at = at == from ? -1 : came[static_cast<size_t>(at)]) out.push_back(at);
    std::reverse(out.begin(), out.end());
    return out;
}

int NearestNode(const Graph& g, const glm::vec3& p) {
    int best = -1;
    float bestD = 1e30f;
    for (size_t i = 0; i < g.pos.size(); ++i) {
        const float d = FlatLength(g.pos[i] - p);
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Where a vehicle at `p` heading `heading` may drive to first: the ends of
// the lane edges it is on (a turn counts, even half taken), each with the
// distance to it; else the nearest node ahead.
std::vector<std::pair<int, float>> StartLanes(const Graph& g, const glm::vec3& p, const glm::vec3& heading) {
    std::vector<std::pair<int, float>> out;
    for (size_t a = 0; a < g.pos.size(); ++a)
        for (int b : g.lane[a]) {
            const glm::vec3 pa = g.pos[a], pb = g.pos[static_cast<size_t>(b)];
            const glm::vec3 seg = Flat(pb - pa);
            const float len = glm::length(seg);
            if (len < 1e-3f) continue;
            const glm::vec3 dir = seg / len;
            if (glm::dot(dir, heading) < 0.3f) continue;
            const float t = glm::dot(Flat(p - pa), dir);
            if (t < -2 || t > len - 1) continue;
            const float lateral = glm::length(Flat(p - pa) - dir * t);
            if (lateral > 3.5f) continue;
            out.push_back({b, FlatLength(pb - p) + 3 * lateral});
        }
    if (!out.empty()) return out;
    int best = -1;
    float bestScore = 1e30f;
    for (size_t i = 0; i < g.pos.size(); ++i) {
        const glm::vec3 d = Flat(g.pos[i] - p);
        const float along = glm::dot(d, heading);
        if (along < 2) continue;
        const float score = along + 4 * glm::length(d - heading * along);
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) out.push_back({best, bestScore});
    return out;
}

// Nodes from which the vehicle can drive straight onto `goal`: edges (a, b)
// of the graph with `goal` between their ends, close to the line; each
// with its extra cost (the lateral offset, and going against the zone).
std::vector<std::pair<int, float>> GoalNodes(const Graph& g, const glm::vec3& goal, const glm::vec3& facing) {
    std::vector<std::pair<int, float>> out;
    for (size_t a = 0; a < g.pos.size(); ++a)
        for (int b : g.next[a]) {
            const glm::vec3 pa = g.pos[a], pb = g.pos[static_cast<size_t>(b)];
            const glm::vec3 seg = Flat(pb - pa);
            const float len = glm::length(seg);
            if (len < 1e-3f) continue;
            const glm::vec3 dir = seg / len;
            const float t = glm::dot(Flat(goal - pa), dir);
            if (t < 0.5f || t > len + 2.5f) continue;
            const float lateral = glm::length(Flat(goal - pa) - dir * t);
            if (lateral > 2.5f) continue;
            float extra = 4 * lateral;
            // A zone may face either way along its road; the lane under it decides.
            if (glm::dot(dir, facing) < 0.5f) extra += 1;
            out.push_back({static_cast<int>(a), extra});
        }
    return out;
}

const Graph& LanesOf(const std::shared_ptr<veh::RoadNetwork>& net) {
    static std::weak_ptr<veh::RoadNetwork> cachedFor;
    static Graph cached;
    if (cachedFor.lock() != net) {
        cached = net ? LaneGraph(*net) : Graph{};
        cachedFor = net;
    }
    return cached;
}

const Graph& WalksOf(const std::shared_ptr<veh::RoadNetwork>& net) {
    static std::weak_ptr<veh::RoadNetwork> cachedFor;
    static Graph cached;
    if (cachedFor.lock() != net) {
        cached = net ? WalkGraph(*net) : Graph{};
        cachedFor = net;
    }
    return cached;
}

// ---- Following a path -----------------------------------------------------------

// Moves `path.next` past the points behind `p` and returns the point
// `lookahead` metres further along the path.
glm::vec3 Pursue(DriverBot::Path& path, const glm::vec3& p, float lookahead) {
    auto& pts = path.points;
    while (path.next + 1 < pts.size()) {
        const glm::vec3 a = pts[path.next], b = pts[path.next + 1];
        const glm::vec3 seg = Flat(b - a);
        const float len = glm::length(seg);
        const float t = len > 1e-3f ? glm::dot(Flat(p - a), seg / len) : len;
        if (t < len) break;
        ++path.next;
    }
    if (path.next + 1 >= pts.size()) return pts.back();
    // Project onto the current segment, then walk forward.
    glm::vec3 a = pts[path.next], b = pts[path.next + 1];
    glm::vec3 dir = FlatDir(b - a);
    float t = std::max(0.0f, glm::dot(Flat(p - a), dir));
    glm::vec3 at = a + dir * t;
    float left = lookahead;
    size_t i = path.next;
    while (true) {
        const float segLeft = FlatLength(pts[i + 1] - at);
        if (segLeft >= left || i + 2 >= pts.size()) {
            const glm::vec3 d = FlatDir(pts[i + 1] - at);
            return segLeft >= left ? at + d * left : pts[i + 1];
        }
        left -= segLeft;
        at = pts[i + 1];
        ++i;
    }
}

// Path length from `p` to point `index`.
float DistanceAlong(const DriverBot::Path& path, const glm::vec3& p, size_t index) {
    if (index >= path.points.size()) return 1e9f;
    float d = 0;
    glm::vec3 at = p;
    for (size_t i = std::min(path.next + 1, path.points.size() - 1); i <= index; ++i) {
        d += FlatLength(path.points[i] - at);
        at = path.points[i];
    }
    return d;
}

// Largest change of heading (radians) the path makes within any 14 m of it
// in the next `range` metres, and how far ahead that turn begins.
std::pair<float, float> UpcomingTurn(const DriverBot::Path& path, const glm::vec3& p, float range) {
    const auto& pts = path.points;
    std::vector<glm::vec3> dirs;
    std::vector<float> at;
    float d = 0;
    glm::vec3 prev = p;
    for (size_t i = path.next + 1; i < pts.size(); ++i) {
        const float len = FlatLength(pts[i] - prev);
        if (len > 0.5f) {
            dirs.push_back(FlatDir(pts[i] - prev));
            at.push_back(d);
        }
        d += len;
        prev = pts[i];
        if (d > range + 14) break;
    }
    float worst = 0, where = 1e9f;
    for (size_t i = 0; i < dirs.size(); ++i) {
        if (at[i] > range) break;
        for (size_t j = i + 1; j < dirs.size() && at[j] - at[i] < 14; ++j) {
            const float turn = std::abs(TurnAngle(dirs[i], dirs[j]));
            if (turn > worst) {
                worst = turn;
                where = at[j];
            }
        }
    }
    return {worst, where};
}

// Text of child `child` of `row` as a number (-1 when it is not one).
int RowNumber(GameObject* row, int child) {
    if (!row || row->transform()->childCount() <= child) return -1;
    auto* text = row->transform()->GetChild(child)->gameObject()->GetComponent<platform::Text>();
    if (!text || text->text.empty()) return -1;
    char* end = nullptr;
    const long v = std::strtol(text->text.c_str(), &end, 10);
    return end && *end == 0 ? static_cast<int>(v) : -1;
}

unsigned Bit(Tasktype t) { return 1u << static_cast<unsigned>(t); }

bool IsStruck(GameObject* vehicle) {
    return vehicle->transform()->childCount() > 4 && vehicle->transform()->GetChild(4)->gameObject()->activeSelf();
}

// What kind of traffic a vehicle is, as its model shows.
Tasktype KindOf(const veh::Vehicle& v) {
    if (dynamic_cast<const veh::Bike*>(&v)) return Tasktype::bikehit;
    if (auto* car = dynamic_cast<const veh::Car*>(&v); car && car->isBus) return Tasktype::bushit;
    return Tasktype::carhit;
}

// Where the driver's door of `v` is, on its left side.
glm::vec3 DoorOf(const veh::Vehicle& v) {
    const glm::vec3 s = v.desc.chassisSize;
    return v.transform()->TransformPoint({-(s.x * 0.5f + 1.0f), 0, s.z * 0.15f});
}

}  // namespace

// ---- Reading the screen ---------------------------------------------------------

bool DriverBot::LevelOver() const {
    UIManager* ui = hud.Get();
    if (!ui) return true;
    auto shown = [](const platform::Ref<GameObject>& g) { return g && g->activeSelf(); };
    if (shown(ui->LevelCompletePanel) || shown(ui->LevelFailedPanel) || shown(ui->LoadingPanel)) return true;
    // Between the end of a level and its panel every panel is hidden.
    return !shown(ui->GamePlayPanel) && !shown(ui->ObjectivePanel) && !shown(ui->PausePanel);
}

bool DriverBot::ParkingBarShown() const {
    UIManager* ui = hud.Get();
    Transform* bar = ui && ui->GamePlayPanel ? ui->GamePlayPanel->transform()->Find("ParkingBar") : nullptr;
    return bar && bar->gameObject()->activeSelf();
}

bool DriverBot::Seated() const {
    GameControl* c = control.Get();
    return c && c->getOutVehicle && c->getOutVehicle->activeSelf();
}

bool DriverBot::GetInShown() const {
    GameControl* c = control.Get();
    return c && c->getInVehicle && c->getInVehicle->activeInHierarchy();
}

bool DriverBot::HoldingSomeone() const {
    GameControl* c = control.Get();
    if (!c || !c->ParentObj) return false;
    for (Transform* figure : c->ParentObj->children())
        if (figure->gameObject()->activeSelf()) return true;
    return false;
}

veh::Vehicle* DriverBot::MyVehicle() const {
    if (!self) return nullptr;
    Transform* parent = self->transform()->parent();
    return parent ? parent->gameObject()->GetComponent<veh::Vehicle>() : nullptr;
}

glm::vec3 DriverBot::Me() const { return self ? self->transform()->position() : glm::vec3(0); }

unsigned DriverBot::RemainingTasks() const {
    UIManager* ui = hud.Get();
    if (!ui) return 0;
    unsigned out = 0;
    for (Tasktype t : {Tasktype::bikehit, Tasktype::carhit, Tasktype::bushit, Tasktype::punch, Tasktype::catchnthrow,
                       Tasktype::snatchvehicle}) {
        GameObject* row = ui->TaskRow(t);
        if (!row || !row->activeInHierarchy()) continue;
        const bool done = row->transform()->childCount() > 3 && row->transform()->GetChild(3)->gameObject()->activeSelf();
        const int target = RowNumber(row, 0), count = RowNumber(row, 1);
        if (!done && target > 0 && count >= 0 && count < target) out |= Bit(t);
    }
    return out;
}

// ---- Choosing -------------------------------------------------------------------

void DriverBot::SetMode(Mode mode, const std::string& what) {
    if (mode_ != mode || activity_ != what) {
        if (mode_ != mode) {
            walking_ = false;
            quarry_ = nullptr;
        }
        mode_ = mode;
        activity_ = what;
        platform::Debug::Log("DriverBot: " + what);
    }
}

void DriverBot::Start() {
    if (map) {
        LanesOf(map);
        WalksOf(map);
    }
}

void DriverBot::OnDisable() { Release(); }

void DriverBot::Release() {
    if (GameControl* c = control.Get()) {
        c->VehicleAccelForward(0);
        c->VehicleAccelBack(0);
        c->VehicleSteer(0);
        c->VehicleHandBrake(false);
        c->VehicleShift(false);
    }
}

void DriverBot::Update() {
    // Only the panels that hold game time still are handled at the frame
    // rate; everything that moves the player waits for the physics step, so
    // that the bot plays the same whatever the frame rate.
    if (LevelOver()) {
        if (mode_ != Mode::Idle) Release();
        SetMode(Mode::Idle, "level over");
        return;
    }
    UIManager* ui = hud.Get();
    if (ui->ObjectivePanel && ui->ObjectivePanel->activeSelf()) {
        // Read it first, as a player would.
        SetMode(Mode::Objective, "read the objective");
        readTime_ += platform::Time::unscaledDeltaTime();
        if (readTime_ >= kReadSeconds) {
            readTime_ = 0;
            if (Transform* close = ui->ObjectivePanel->transform()->Find("CloseButton"))
                if (auto* b = close->gameObject()->GetComponent<platform::Button>()) b->Click();
        }
        return;
    }
    readTime_ = 0;
    if (ui->PausePanel && ui->PausePanel->activeSelf()) {
        if (Transform* resume = ui->PausePanel->transform()->Find("ResumeButton"))
            if (auto* b = resume->gameObject()->GetComponent<platform::Button>()) b->Click();
    }
}

void DriverBot::Think(float dt) {
    buttonCooldown_ = std::max(0.0f, buttonCooldown_ - dt);
    lockLeft_ = std::max(0.0f, lockLeft_ - dt);
    // Being put out of a vehicle without asking: that leg is done.
    const bool seated = Seated();
    // After getting in or out the buttons are locked for a while; a player
    // who knows it presses again once it is over, not before.
    if (seated != wasSeated_) lockLeft_ = kSeatLockSeconds;
    if (wasSeated_ && !seated && !leftByChoice_) lastLeft_ = boarding_;
    if (seated) {
        boarding_ = MyVehicle();
        leftByChoice_ = false;
    }
    wasSeated_ = seated;

    decideTimer_ -= dt;
    if (decideTimer_ <= 0 || mode_ == Mode::Idle || mode_ == Mode::Objective) {
        decideTimer_ = kDecideSeconds;
        Decide();
    }
}

void DriverBot::Decide() {
    ArrowLookAt* arrow = ArrowLookAt::instance.Get();
    Transform* target = arrow && arrow->gameObject()->activeInHierarchy() ? arrow->PointedAt() : nullptr;
    if (target && target->gameObject()->GetComponent<veh::Pedestrian>()) hunting_ = true;

    const unsigned tasks = RemainingTasks();
    if (tasks & Bit(Tasktype::catchnthrow) && HoldingSomeone()) return SetMode(Mode::Catch, "throw");
    if (tasks & Bit(Tasktype::snatchvehicle)) return SetMode(Mode::Leave, Seated() ? "leave the vehicle" : "take a vehicle");
    if (tasks & (Bit(Tasktype::bikehit) | Bit(Tasktype::carhit) | Bit(Tasktype::bushit)))
        return SetMode(Mode::Strike, "strike traffic");
    if (tasks & Bit(Tasktype::punch)) return SetMode(Mode::Punch, "punch people");
    if (tasks & Bit(Tasktype::catchnthrow)) return SetMode(Mode::Catch, "catch people");
    if (hunting_) return SetMode(Mode::Hunt, "hunt the enemies");
    if (!target) return SetMode(Mode::Idle, "nothing to follow");
    if (target->gameObject()->GetComponent<veh::Vehicle>() && !Seated())
        return SetMode(Mode::Board, "walk to the leg's vehicle");
    if (!Seated()) return SetMode(Mode::Board, "find a vehicle");
    const bool gate = target->gameObject()->CompareTag(frontend::Constants::tagCheckpoint);
    SetMode(Mode::Drive, gate ? "drive the route" : "park");
}

// ---- Doing ----------------------------------------------------------------------

void DriverBot::FixedUpdate() {
    const float dt = platform::Time::deltaTime();
    if (!control || !self) return;
    if (LevelOver()) return;  // Update has let go
    Think(dt);
    switch (mode_) {
        case Mode::Idle:
        case Mode::Objective: {
            if (Seated()) {
                control->VehicleAccelForward(0);
                control->VehicleAccelBack(0);
                control->VehicleHandBrake(true);
            } else {
                control->VehicleAccelForward(0);
                control->VehicleSteer(0);
            }
            break;
        }
        case Mode::Drive: {
            ArrowLookAt* arrow = ArrowLookAt::instance.Get();
            Transform* target = arrow ? arrow->PointedAt() : nullptr;
            if (!target || !Seated()) break;
            const bool gate = target->gameObject()->CompareTag(frontend::Constants::tagCheckpoint);
            replanTimer_ -= dt;
            if (target != lastTarget_.Get() || replanTimer_ <= 0 || drivePath_.empty()) {
                lastTarget_ = target;
                replanTimer_ = 4;
                driveGoal_ = target->position();
                stopAtGoal_ = !gate;
                PlanDrive(driveGoal_, stopAtGoal_);
                drivePath_.next = 0;
            }
            Drive(dt);
            break;
        }
        case Mode::Board: BoardNearest(dt, false); break;
        case Mode::Leave: {
            if (Seated()) {
                control->VehicleAccelForward(0);
                control->VehicleAccelBack(0);
                control->VehicleSteer(0);
                control->VehicleHandBrake(true);
                if (MyVehicle() && std::abs(MyVehicle()->forwardSpeed()) < 1) PressGetOut();
            } else {
                control->VehicleHandBrake(false);
                BoardNearest(dt, true);
            }
            break;
        }
        case Mode::Strike: StrikeTraffic(dt); break;
        case Mode::Punch: HandlePeople(dt, false, false); break;
        case Mode::Catch: HandlePeople(dt, true, false); break;
        case Mode::Hunt: HandlePeople(dt, false, true); break;
    }
}

void DriverBot::PressGetIn() {
    if (buttonCooldown_ > 0 || lockLeft_ > 0 || !GetInShown()) return;
    buttonCooldown_ = 0.5f;
    control->GetInVehicle();
}

void DriverBot::PressGetOut() {
    if (buttonCooldown_ > 0 || lockLeft_ > 0 || !Seated()) return;
    buttonCooldown_ = 0.5f;
    leftByChoice_ = true;
    control->GetOutVehicle();
}

// ---- Driving --------------------------------------------------------------------

void DriverBot::PlanDrive(const glm::vec3& goal, bool stopAtGoal) {
    drivePath_ = {};
    veh::Vehicle* v = MyVehicle();
    if (!v || !map) return;
    const Graph& g = LanesOf(map);
    const glm::vec3 p = v->transform()->position();
    const glm::vec3 heading = FlatDir(v->transform()->forward());
    ArrowLookAt* arrow = ArrowLookAt::instance.Get();
    Transform* target = arrow ? arrow->PointedAt() : nullptr;
    const glm::vec3 facing = target ? FlatDir(target->forward()) : heading;
    const auto starts = StartLanes(g, p, heading);
    const Reach reach = Dijkstra(g, starts);
    int via = -1;
    float best = 1e30f;
    for (auto [a, extra] : GoalNodes(g, goal, facing)) {
        const float c = reach.cost[static_cast<size_t>(a)] + FlatLength(goal - g.pos[static_cast<size_t>(a)]) + extra;
        if (c < best) {
            best = c;
            via = a;
        }
    }
    if (via < 0) via = NearestNode(g, goal);
    // The goal just ahead, a lane or so to the side: veer straight onto it.
    {
        const glm::vec3 d = Flat(goal - p);
        const float along = glm::dot(d, heading);
        const float lateral = glm::length(d - heading * along);
        if (along > 4 && along < 40 && lateral < 4.5f && along > 2 * lateral) via = -1;
    }
    std::vector<int> nodes;
    if (via >= 0 && reach.cost[static_cast<size_t>(via)] < 1e29f)
        for (int at = via; at >= 0; at = reach.came[static_cast<size_t>(at)]) nodes.push_back(at);
    std::reverse(nodes.begin(), nodes.end());
    drivePath_.points.push_back(p);
    drivePath_.signals.push_back(-1);
    for (int n : nodes) {
        drivePath_.points.push_back(g.pos[static_cast<size_t>(n)]);
        drivePath_.signals.push_back(g.signal[static_cast<size_t>(n)]);
    }
    drivePath_.points.push_back(goal);
    drivePath_.signals.push_back(-1);
    if (stopAtGoal) return;
    // Through a gate the aim must stay ahead of the vehicle: on to the
    // nearest node straight beyond it.
    const glm::vec3 along = nodes.empty() ? heading : FlatDir(goal - g.pos[static_cast<size_t>(nodes.back())]);
    int beyond = -1;
    float nearest = 40;
    for (size_t i = 0; i < g.pos.size(); ++i) {
        const glm::vec3 d = Flat(g.pos[i] - goal);
        const float l = glm::length(d);
        if (l < 3 || l >= nearest || glm::dot(d / l, along) < 0.97f) continue;
        nearest = l;
        beyond = static_cast<int>(i);
    }
    for (int k = 0; k < 2 && beyond >= 0; ++k) {
        drivePath_.points.push_back(g.pos[static_cast<size_t>(beyond)]);
        drivePath_.signals.push_back(-1);
        const auto& outs = g.lane[static_cast<size_t>(beyond)];
        beyond = outs.empty() ? -1 : outs.front();
    }
}

void DriverBot::Drive(float dt) {
    veh::Vehicle* v = MyVehicle();
    if (!v || drivePath_.empty()) return;
    const glm::vec3 p = v->transform()->position();
    const glm::vec3 heading = FlatDir(v->transform()->forward());
    const float speed = v->forwardSpeed();
    const bool bike = dynamic_cast<veh::Bike*>(v) != nullptr;
    const auto* car = dynamic_cast<veh::Car*>(v);
    const bool bus = car && car->isBus;
    const float cruise = bike ? bikeCruise : bus ? busCruise : carCruise;
    const float half = v->desc.chassisSize.z * 0.5f;

    const glm::vec3 right(heading.z, 0, -heading.x);
    // Going round a vehicle that does not move: the route, a lane to one side.
    overtakeTime_ = std::max(0.0f, overtakeTime_ - dt);
    const glm::vec3 offset = overtakeTime_ > 0 ? right * (overtakeSide_ * kLaneWidth) : glm::vec3(0);
    const glm::vec3 lookPoint =
        Pursue(drivePath_, p, std::clamp(2 + 0.7f * std::abs(speed), 4.0f, 13.0f)) + offset;
    // Off the planned road: plan again from here.
    if (drivePath_.next + 1 < drivePath_.points.size()) {
        const glm::vec3 a = drivePath_.points[drivePath_.next], b = drivePath_.points[drivePath_.next + 1];
        const glm::vec3 dir = FlatDir(b - a);
        const glm::vec3 rel = Flat(p - a);
        if (glm::length(rel - dir * glm::dot(rel, dir)) > 9) replanTimer_ = 0;
    }

    // Steering: pure pursuit from the rear axle, on the wheelbase.
    float wheelbase = 2.6f;
    float rearAxle = 0;
    if (v->desc.wheels.size() >= 2) {
        float front = -1e9f, back = 1e9f;
        for (const auto& w : v->desc.wheels) {
            front = std::max(front, w.position.z);
            back = std::min(back, w.position.z);
        }
        wheelbase = std::max(1.0f, front - back);
        rearAxle = back;
    }
    const glm::vec3 toLook = lookPoint - (p + heading * rearAxle);
    const float alpha = TurnAngle(heading, toLook);
    const float look = std::max(3.0f, FlatLength(toLook));
    const float wheelAngle = std::atan2(2 * wheelbase * std::sin(alpha), look);
    const float speedFrac = std::clamp(std::abs(speed) / std::max(v->desc.topSpeed, 0.1f), 0.0f, 1.0f);
    const float lock = (1.0f + (v->desc.highSpeedSteerFactor - 1.0f) * speedFrac) * v->desc.maxSteerAngle * kPi / 180;
    float steer = std::clamp(wheelAngle / std::max(lock, 0.05f), -1.0f, 1.0f);

    // Speed: cruise, slow for turns, stop at the goal, at red lights and
    // behind traffic.
    float want = cruise;
    const auto [turn, turnAt] = UpcomingTurn(drivePath_, p, 45);
    if (turn > 0.35f) {
        const float turnSpeed = turn > 1.2f ? (bus ? 5.5f : 6.5f) : 9.0f;
        want = std::min(want, std::sqrt(turnSpeed * turnSpeed + 2 * 2.5f * std::max(0.0f, turnAt - half)));
    }
    if (std::abs(alpha) > 0.5f) want = std::min(want, 5.0f);
    const float toGoal = DistanceAlong(drivePath_, p, drivePath_.points.size() - 1);
    bool backUp = false;
    if (stopAtGoal_) {
        // The bay: slow to a stop on it; gone past, back up straight.
        const glm::vec3 rel = Flat(driveGoal_ - p);
        const float ahead = glm::dot(rel, heading);
        const float toBay = glm::length(rel);
        const float d = toBay < 12 ? ahead : std::min(toGoal, toBay);
        want = std::min(want, std::sqrt(2 * 1.4f * std::max(0.0f, d - 0.3f)));
        if (toBay < 12 && ahead < 0.6f) {
            want = 0;
            backUp = ahead < -0.8f && ahead > -12;
        }
        // Stopped by the bay but the parking bar does not fill: not in it.
        // Back up and come in again.
        if (toBay < 12 && want == 0 && std::abs(speed) < 0.3f && !backUp && reverseTime_ <= 0) {
            parkWait_ += dt;
            if (parkWait_ > 1.5f && !ParkingBarShown()) {
                // Far enough back to line up with the bay on the way in.
                const float lateral = glm::length(rel - heading * ahead);
                parkWait_ = 0;
                reverseTime_ = 2.5f + lateral;
                reverseSteer_ = 0;
            }
        } else {
            parkWait_ = 0;
        }
    }
    for (size_t i = drivePath_.next + 1; i < drivePath_.points.size(); ++i) {
        const int group = drivePath_.signals[i];
        if (group < 0) continue;
        const float d = DistanceAlong(drivePath_, p, i) - half - 1.5f;
        if (d > 60) break;
        const veh::SignalColor light = map->signal(group);
        const bool canStop = speed * speed < 2 * 4.0f * std::max(d, 0.0f);
        if (light == veh::SignalColor::Red || (light == veh::SignalColor::Yellow && canStop))
            want = std::min(want, std::sqrt(2 * 3.0f * std::max(0.0f, d)));
        if (d > -half) break;  // only the next stop line counts
    }
    // Vehicles ahead in the corridor of travel (shifted while going round).
    float gap = 1e9f;
    platform::PhysicsWorld* world = platform::PhysicsWorld::Current();
    auto nearestAhead = [&](float lateral, float width, float from, float to) {
        float nearest = 1e9f;
        if (!world) return nearest;
        for (platform::Rigidbody* rb : world->rigidbodies()) {
            if (rb == v->body() || !rb->gameObject()->CompareTag("Vehicle")) continue;
            const glm::vec3 rel = Flat(rb->position() - p);
            const float along = glm::dot(rel, heading);
            if (along < from || along > to) continue;
            if (std::abs(glm::dot(rel, right) - lateral) > width) continue;
            nearest = std::min(nearest, along);
        }
        return nearest;
    };
    if (const float ahead = nearestAhead(glm::dot(offset, right), 2.2f, 0, 40); ahead < 1e8f)
        gap = ahead - half - 2.5f;
    if (gap < 1e8f) {
        const float room = std::max(0.0f, gap - 3.0f);
        const float follow = std::min(std::sqrt(2 * 3.0f * room), room * 0.8f);
        if (follow < want) {
            blockedTime_ += dt;
            // Traffic that does not move (a wreck, a car waiting on us): push on slowly.
            want = blockedTime_ > 5 ? std::max(follow, 2.5f) : follow;
        } else {
            blockedTime_ = 0;
        }
    } else {
        blockedTime_ = 0;
    }
    // Held up for long: back off a little, then go round on a side that is
    // clear of vehicles and walls.
    if (blockedTime_ > kOvertakeAfter && overtakeTime_ <= 0 && std::abs(speed) < 0.8f) {
        for (const float side : {-1.0f, 1.0f}) {
            if (nearestAhead(side * kLaneWidth, 2.0f, -half - 3, 25) < 1e8f) continue;
            const glm::vec3 from = p + glm::vec3(0, 1.0f, 0);
            if (WallBetween(from, from + heading * 12.0f + right * (side * kLaneWidth))) continue;
            overtakeSide_ = side;
            overtakeTime_ = kOvertakeSeconds;
            reverseTime_ = 1.0f;
            reverseSteer_ = 0;
            blockedTime_ = 0;
            break;
        }
    }

    float throttle = 0;
    bool handbrake = false;
    const float err = want - speed;
    if (want < 0.2f && std::abs(speed) < 0.8f) {
        handbrake = true;
    } else if (err > 0) {
        throttle = std::clamp(0.25f + err * 0.5f, 0.0f, 1.0f);
    } else if (err < -0.8f) {
        throttle = std::clamp(err * 0.35f, -1.0f, 0.0f);
    }

    if (backUp) {
        throttle = speed > -1.2f ? -0.35f : 0.0f;
        steer = 0;
        handbrake = false;
        stuckTime_ = 0;
    }
    // Stuck against something: back off and try again.
    if (reverseTime_ > 0) {
        reverseTime_ -= dt;
        throttle = -0.8f;
        steer = reverseSteer_;
        handbrake = false;
        if (reverseTime_ <= 0) replanTimer_ = 0;
    } else if (throttle > 0.2f && std::abs(speed) < 0.4f) {
        stuckTime_ += dt;
        if (stuckTime_ > 2.5f) {
            stuckTime_ = 0;
            reverseTime_ = 1.6f;
            reverseSteer_ = -steer;
        }
    } else {
        stuckTime_ = 0;
    }

    control->VehicleSteer(steer);
    control->VehicleHandBrake(handbrake);
    control->VehicleShift(false);
    if (throttle >= 0) {
        control->VehicleAccelForward(throttle);
        control->VehicleAccelBack(0);
    } else {
        control->VehicleAccelForward(0);
        control->VehicleAccelBack(throttle);
    }
}

// ---- Walking --------------------------------------------------------------------

void DriverBot::PlanWalk(const glm::vec3& goal) {
    walkPath_ = {};
    const glm::vec3 p = Me();
    walkPath_.points.push_back(p);
    walkPath_.signals.push_back(-1);
    // Straight there when nothing solid stands in the way.
    const bool blocked = WallBetween(p + glm::vec3(0, 1.2f, 0), goal + glm::vec3(0, 1.2f, 0));
    if (blocked && map) {
        const Graph& g = WalksOf(map);
        std::vector<int> nodes = AStar(g, NearestNode(g, p), NearestNode(g, goal));
        // Leave out a first node that is beside the bot or behind it.
        while (nodes.size() >= 2) {
            const glm::vec3 a = g.pos[static_cast<size_t>(nodes[0])], b = g.pos[static_cast<size_t>(nodes[1])];
            if (FlatLength(a - p) > 3 && glm::dot(Flat(a - p), Flat(b - a)) > 0) break;
            nodes.erase(nodes.begin());
        }
        for (int n : nodes) {
            walkPath_.points.push_back(g.pos[static_cast<size_t>(n)]);
            walkPath_.signals.push_back(-1);
        }
    }
    walkPath_.points.push_back(goal);
    walkPath_.signals.push_back(-1);
}

void DriverBot::WalkTo(const glm::vec3& goal, float arrive, bool run) {
    walkArrive_ = arrive;
    walkRun_ = run;
    if (!walking_ || FlatLength(goal - walkGoal_) > 4 || walkReplan_ <= 0) {
        walkGoal_ = goal;
        walkReplan_ = 2;
        PlanWalk(goal);
        walking_ = true;
    } else {
        walkGoal_ = goal;
        walkPath_.points.back() = goal;
    }
}

void DriverBot::Walk(float dt) {
    walkReplan_ -= dt;
    if (!walking_ || walkPath_.empty() || !self) return;
    const glm::vec3 p = Me();
    const float toGoal = FlatLength(walkGoal_ - p);
    if (toGoal <= walkArrive_) {
        control->VehicleAccelForward(0);
        control->VehicleSteer(0);
        return;
    }
    while (walkPath_.next + 2 < walkPath_.points.size() && FlatLength(walkPath_.points[walkPath_.next + 1] - p) < 1.5f)
        ++walkPath_.next;
    const glm::vec3 aim = Pursue(walkPath_, p, 2.5f);
    const float angle = TurnAngle(self->forward(), aim - p);
    control->VehicleSteer(std::clamp(angle * 2.5f, -1.0f, 1.0f));
    float amount = walkRun_ ? 1.0f : 0.5f;
    if (std::abs(angle) > 1.0f) amount = 0.15f;
    if (toGoal < 3) amount = std::min(amount, 0.35f + toGoal * 0.2f);
    control->VehicleAccelForward(amount);
    control->VehicleAccelBack(0);
    // Walking into something: plan again (perhaps around it).
    if (self->groundSpeed() < 0.3f && amount > 0.3f) {
        walkStuck_ += dt;
        if (walkStuck_ > 1.5f) {
            walkStuck_ = 0;
            walkReplan_ = 0;
            control->Jumping();
        }
    } else {
        walkStuck_ = 0;
    }
}

void DriverBot::FaceAndStop(const glm::vec3& point) {
    walking_ = false;
    const float angle = TurnAngle(self->forward(), point - Me());
    control->VehicleSteer(std::clamp(angle * 3.0f, -1.0f, 1.0f));
    control->VehicleAccelForward(0);
    control->VehicleAccelBack(0);
}

void DriverBot::BoardNearest(float dt, bool allowLastLeft) {
    if (Seated()) return;
    control->VehicleHandBrake(false);
    // The vehicle the arrow shows, else the nearest of the player's own
    // (parked, not traffic) that is not a finished leg.
    veh::Vehicle* best = nullptr;
    ArrowLookAt* arrow = ArrowLookAt::instance.Get();
    Transform* target = arrow ? arrow->PointedAt() : nullptr;
    if (target) best = target->gameObject()->GetComponent<veh::Vehicle>();
    if (boarding_ && !best && (allowLastLeft || boarding_ != lastLeft_) && !boarding_->GetComponent<veh::TrafficDriver>())
        best = boarding_.Get();
    if (!best) {
        float bestD = 1e30f;
        for (veh::Vehicle* v : platform::FindObjectsOfType<veh::Vehicle>()) {
            if (v->GetComponent<veh::TrafficDriver>()) continue;
            if (!allowLastLeft && lastLeft_ && v == lastLeft_.Get()) continue;
            const float d = FlatLength(v->transform()->position() - Me());
            if (d < bestD && d < sightRange * 2) {
                bestD = d;
                best = v;
            }
        }
    }
    if (!best) {
        control->VehicleAccelForward(0);
        return;
    }
    boarding_ = best;
    // The get-in button is for whichever door the player stands at: only
    // at the chosen vehicle's.
    if (GetInShown() && FlatLength(DoorOf(*best) - Me()) < 2.5f) {
        FaceAndStop(best->transform()->position());
        PressGetIn();
        return;
    }
    WalkTo(DoorOf(*best), 0.4f);
    Walk(dt);
}

// ---- Strikes and people -----------------------------------------------------------

void DriverBot::StrikeTraffic(float dt) {
    if (Seated()) {
        control->VehicleAccelForward(0);
        control->VehicleAccelBack(0);
        control->VehicleHandBrake(true);
        if (MyVehicle() && std::abs(MyVehicle()->forwardSpeed()) < 1) PressGetOut();
        return;
    }
    control->VehicleHandBrake(false);
    const unsigned want = RemainingTasks();
    const glm::vec3 p = Me();
    const glm::vec3 zone = p + self->forward() * 1.3f + glm::vec3(0, 1.0f, 0);
    // How far the hit zone (1.3 m ahead, 1.5 m round) is from a vehicle's body.
    auto reachOf = [&](const veh::Vehicle& v) {
        const glm::vec3 local = v.transform()->InverseTransformPoint(zone) - v.desc.chassisCenter;
        const glm::vec3 half = v.desc.chassisSize * 0.5f;
        return glm::length(local - glm::clamp(local, -half, half));
    };
    auto strike = [&](const veh::Vehicle& v) {
        FaceAndStop(v.transform()->position());
        if (buttonCooldown_ <= 0) {
            buttonCooldown_ = 0.45f;
            control->Punchbtn();
        }
    };

    // What traffic there is around, as seen.
    struct Seen {
        veh::Vehicle* v;
        glm::vec3 pos, vel;
        float dist;
        bool wanted;
    };
    std::vector<Seen> seen;
    if (platform::PhysicsWorld* world = platform::PhysicsWorld::Current())
        for (platform::Rigidbody* rb : world->rigidbodies()) {
            auto* v = rb->gameObject()->GetComponent<veh::Vehicle>();
            if (!v || !v->GetComponent<veh::TrafficDriver>() || IsStruck(v->gameObject())) continue;
            const glm::vec3 pos = v->transform()->position();
            const float d = FlatLength(pos - p);
            if (d > sightRange) continue;
            seen.push_back({v, pos, Flat(rb->velocity()), d, (want & Bit(KindOf(*v))) != 0});
        }

    // Steps 1 to 3 act on what is seen; only waiting at a station counts as idle.
    const float idleBefore = stationIdle_;
    stationIdle_ = 0;

    // 1. Anything wanted in reach: strike now.
    for (const Seen& s : seen)
        if (s.wanted && s.dist < 10 && reachOf(*s.v) < 1.3f) return strike(*s.v);

    // 2. Something standing still close by: walk up to it. A vehicle of
    // another kind held up in front of the bot is struck too, to clear the
    // lane for the ones behind it.
    const glm::vec3 f = FlatDir(self->forward());
    const Seen* target = nullptr;
    float bestD = 1e30f;
    for (const Seen& s : seen) {
        if (glm::length(s.vel) > 1.5f) continue;
        const glm::vec3 rel = Flat(s.pos - p);
        const bool inFront = s.dist < 9 && glm::dot(rel, f) > 0 && glm::length(rel - f * glm::dot(rel, f)) < 2.5f;
        if (!(s.wanted && s.dist < 70) && !inFront) continue;
        if (s.dist < bestD) {
            bestD = s.dist;
            target = &s;
        }
    }
    if (target) {
        quarry_ = target->v->gameObject();
        if (reachOf(*target->v) < 1.3f) return strike(*target->v);
        const glm::vec3 body = target->pos;
        const glm::vec3 vf = FlatDir(target->v->transform()->forward());
        const glm::vec3 vr(vf.z, 0, -vf.x);
        const glm::vec3 half = target->v->desc.chassisSize * 0.5f;
        const glm::vec3 spots[] = {body + vf * (half.z + 1.0f), body + vr * (half.x + 1.0f),
                                   body - vr * (half.x + 1.0f), body - vf * (half.z + 1.0f)};
        glm::vec3 aim = spots[0];
        float nearest = 1e30f;
        for (const glm::vec3& spot : spots)
            if (FlatLength(spot - p) < nearest) {
                nearest = FlatLength(spot - p);
                aim = spot;
            }
        if (nearest < 0.8f) {
            FaceAndStop(body);
            return;
        }
        WalkTo(aim, 0.5f);
        return Walk(dt);
    }

    // 3. A wanted one coming this way: step into its lane ahead of it.
    constexpr float kRun = 5.5f;
    for (const Seen& s : seen) {
        const float speed = glm::length(s.vel);
        if (!s.wanted || speed < 2) continue;
        const glm::vec3 dir = s.vel / speed;
        const glm::vec3 rel = Flat(p - s.pos);
        const float along = glm::dot(rel, dir);
        const float lateral = glm::length(rel - dir * along);
        if (along < 10 || along > 45 || lateral > 12 || lateral / kRun + 0.5f > along / speed) continue;
        quarry_ = s.v->gameObject();
        const glm::vec3 spot = s.pos + dir * along;
        if (FlatLength(spot - p) < 0.6f) {
            FaceAndStop(s.pos);
            return;
        }
        WalkTo(spot, 0.4f);
        return Walk(dt);
    }

    // 4. Stand on the line between the two lanes of one way of a street,
    // facing the traffic: vehicles in both lanes stop for a person that
    // close, and the bot steps up to them. The street with the most
    // traffic on its way is chosen.
    // A station where nothing wanted came by for a while is given up: the
    // traffic may be jammed upstream or route around it.
    stationIdle_ = idleBefore;
    if (hasStation_ && stationIdle_ > kStationPatience) {
        spentStations_.push_back(station_);
        if (spentStations_.size() > 6) spentStations_.erase(spentStations_.begin());
        stationIdle_ = 0;
        stationTimer_ = 0;
    }
    stationTimer_ -= dt;
    if (stationTimer_ <= 0 || !hasStation_) {
        stationTimer_ = 5;
        float bestScore = -1e30f;
        const size_t n = map ? map->lanes.size() : 0;
        for (size_t i = 0; i < n; ++i) {
            const veh::LaneNode& lane = map->lanes[i];
            // Mid-block, on the inner lane: its partner is a lane to the right.
            if (lane.signalGroup >= 0 || lane.next.size() != 1) continue;
            const float d = FlatLength(lane.position - p);
            if (d > 70) continue;
            const glm::vec3 right(lane.direction.z, 0, -lane.direction.x);
            glm::vec3 spot = lane.position;
            bool paired = false;
            for (size_t j = 0; j < n && !paired; ++j) {
                const glm::vec3 rel = Flat(map->lanes[j].position - lane.position);
                if (j == i || glm::dot(map->lanes[j].direction, lane.direction) < 0.99f) continue;
                const float side = glm::dot(rel, right);
                if (std::abs(glm::dot(rel, lane.direction)) < 1 && side > 2 && side < 5) {
                    spot = lane.position + right * (side * 0.5f);
                    paired = true;
                }
            }
            if (!paired) continue;
            float score = -d / 15;
            for (const glm::vec3& spent : spentStations_)
                if (FlatLength(spent - spot) < 15) score -= 100;
            for (const Seen& s : seen) {
                const glm::vec3 rel = Flat(spot - s.pos);
                const float up = glm::dot(rel, lane.direction);
                if (up < 5 || up > 90) continue;
                if (glm::length(rel - lane.direction * up) > 3.5f) continue;
                if (glm::dot(FlatDir(s.v->transform()->forward()), lane.direction) < 0.8f) continue;
                score += s.wanted ? 3 : 1;
            }
            if (score > bestScore) {
                bestScore = score;
                station_ = spot;
                stationDir_ = lane.direction;
                hasStation_ = true;
            }
        }
    }
    if (!hasStation_) {
        control->VehicleAccelForward(0);
        return;
    }
    if (FlatLength(station_ - p) > 1.2f) {
        WalkTo(station_, 0.8f);
        return Walk(dt);
    }
    stationIdle_ += dt;
    FaceAndStop(p - stationDir_ * 10.0f);
}

void DriverBot::HandlePeople(float dt, bool catching, bool hunting) {
    if (Seated()) {
        control->VehicleAccelForward(0);
        control->VehicleAccelBack(0);
        control->VehicleHandBrake(true);
        if (MyVehicle() && std::abs(MyVehicle()->forwardSpeed()) < 1) PressGetOut();
        return;
    }
    control->VehicleHandBrake(false);
    if (catching && HoldingSomeone()) {
        // Give the figure a moment in the hands, then throw.
        control->VehicleAccelForward(0);
        holdTime_ += dt;
        if (holdTime_ > 0.6f && buttonCooldown_ <= 0) {
            holdTime_ = 0;
            buttonCooldown_ = 0.8f;
            control->CatchingBTN();
        }
        return;
    }
    holdTime_ = 0;
    const glm::vec3 p = Me();
    quarryTime_ += dt;
    auto alive = [](GameObject* g) {
        if (!g || !g->activeInHierarchy()) return false;
        auto* ped = g->GetComponent<veh::Pedestrian>();
        return ped && !ped->knockedDown();
    };
    GameObject* prey = quarry_.Get();
    if (alive(prey) && quarryTime_ > 20) givenUp_ = prey;
    if (!alive(prey) || quarryTime_ > 20) prey = nullptr;
    if (!prey && hunting) {
        ArrowLookAt* arrow = ArrowLookAt::instance.Get();
        Transform* target = arrow ? arrow->PointedAt() : nullptr;
        if (target && alive(target->gameObject())) prey = target->gameObject();
    }
    if (!prey) {
        float bestD = 1e30f;
        for (veh::Pedestrian* ped : platform::FindObjectsOfType<veh::Pedestrian>()) {
            if (!alive(ped->gameObject()) || ped->gameObject() == givenUp_.Get()) continue;
            const float d = FlatLength(ped->transform()->position() - p);
            if (d < bestD && d < sightRange) {
                bestD = d;
                prey = ped->gameObject();
            }
        }
        quarryTime_ = 0;
    }
    quarry_ = prey;
    if (!prey) {
        control->VehicleAccelForward(0);
        return;
    }
    const glm::vec3 q = prey->transform()->position();
    const float d = FlatLength(q - p);
    const float angle = std::abs(TurnAngle(self->forward(), q - p));
    const float reach = catching ? 1.6f : 1.15f;
    if (d < reach && angle < 0.45f) {
        FaceAndStop(q);
        if (buttonCooldown_ <= 0) {
            buttonCooldown_ = catching ? 0.7f : 0.45f;
            if (catching) control->CatchingBTN();
            else control->Punchbtn();
        }
        return;
    }
    if (d < 2.5f && angle >= 0.45f) {
        FaceAndStop(q);
        return;
    }
    WalkTo(q, reach * 0.6f, true);
    Walk(dt);
}

}  // namespace gameplay
