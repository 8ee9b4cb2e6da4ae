/*
 * Plays a level by reading the HUD and the guidance arrow, then pressing the player's controls.
 * Update runs per frame: it lets go of the controls when the level ends and clicks the objective
 * and pause panels away. FixedUpdate calls Think, which counts timers down, notices getting in and
 * out, and lets Decide pick a mode; the step then carries that mode out. Walking takes two calls
 * in order: WalkTo keeps the goal and path, and Walk turns them into steering and speed. Pursue
 * supplies the point to steer at and moves the path's next index forward as points are passed.
 */
#include "gameplay/DriverBot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "frontend/Constants.h"
#include "gameplay/ArrowLookAt.h"
#include "gameplay/DriverBotInternal.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/vehicles/traffic.h"

namespace gameplay {

namespace driver_bot {

// Casts one ray that ignores triggers. A hit on a collider with an attached rigidbody does not
// count as a wall, so vehicles and other moving bodies do not force a detour.
bool WallBetween(const glm::vec3& from, const glm::vec3& to) {
    const float dist = glm::distance(from, to);
    platform::RaycastHit hit;
    // Ends half a metre apart or less count as clear, which also keeps the division by dist away
    // from zero.
    return dist > 0.5f &&
           platform::Physics::Raycast(from, (to - from) / dist, dist, hit, platform::kAllLayers,
                                      platform::QueryTriggerInteraction::Ignore) &&
           hit.collider && !hit.collider->attachedRigidbody();
}

// ---- Following a path -----------------------------------------------------------

glm::vec3 Pursue(DriverBot::Path& path, const glm::vec3& p, float lookahead) {
    auto& pts = path.points;
    while (path.next + 1 < pts.size()) {
        const glm::vec3 a = pts[path.next], b = pts[path.next + 1];
        const glm::vec3 seg = Flat(b - a);
        const float len = glm::length(seg);
        // A segment of almost no length gets t equal to len, fails the test below and is skipped,
        // so duplicate points cannot hold the path up or cause a division by zero.
        const float t = len > 1e-3f ? glm::dot(Flat(p - a), seg / len) : len;
        if (t < len) break;
        ++path.next;
    }
    if (path.next + 1 >= pts.size()) return pts.back();
    // Project onto the current segment, then walk forward.
    glm::vec3 a = pts[path.next], b = pts[path.next + 1];
    glm::vec3 dir = FlatDir(b - a);
    // Clamped so that a p still short of the segment's start is treated as standing at the start.
    float t = std::max(0.0f, glm::dot(Flat(p - a), dir));
    glm::vec3 at = a + dir * t;
    float left = lookahead;
    size_t i = path.next;
    while (true) {
        // With points at 0, 10 and 30 m on a line, p at 8 and a lookahead of 5, the first segment
        // has 2 m left; 3 m carry over and the result lies at 13. On the last segment the result
        // stops at the end point instead of running past it.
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

}  // namespace driver_bot

namespace {

namespace veh = platform::vehicles;
using platform::GameObject;
using platform::Transform;
using driver_bot::Bit;
using driver_bot::Pursue;
using driver_bot::TurnAngle;
using driver_bot::WallBetween;

// Text of child `child` of `row` as a number (-1 when it is not one).
int RowNumber(GameObject* row, int child) {
    if (!row || row->transform()->childCount() <= child) return -1;
    auto* text = row->transform()->GetChild(child)->gameObject()->GetComponent<platform::Text>();
    // The empty check matters: strtol on an empty text stops at the terminator, which would pass
    // the test below and read as 0.
    if (!text || text->text.empty()) return -1;
    char* end = nullptr;
    const long v = std::strtol(text->text.c_str(), &end, 10);
    // The whole text has to be a number: "12" gives 12, while "3/5" gives -1.
    return end && *end == 0 ? static_cast<int>(v) : -1;
}

// Where the driver's door of `v` is, on its left side.
glm::vec3 DoorOf(const veh::Vehicle& v) {
    const glm::vec3 s = v.desc.chassisSize;
    // One metre out from the left side and a little ahead of the middle: a chassis 2.5 wide and 10
    // long gives local x -2.25 and z 1.5.
    return v.transform()->TransformPoint({-(s.x * 0.5f + 1.0f), 0, s.z * 0.15f});
}

}  // namespace

// ---- Reading the screen ---------------------------------------------------------

bool DriverBot::LevelOver() const {
    // A missing HUD counts as over, so callers that get false may use hud without testing it
    // again.
    UIManager* ui = hud.Get();
    if (!ui) return true;
    auto shown = [](const platform::Ref<GameObject>& g) { return g && g->activeSelf(); };
    if (shown(ui->LevelCompletePanel) || shown(ui->LevelFailedPanel) || shown(ui->LoadingPanel)) return true;
    // Between the end of a level and its panel every panel is hidden.
    return !shown(ui->GamePlayPanel) && !shown(ui->ObjectivePanel) && !shown(ui->PausePanel);
}

// Finds the bar by its child name under the gameplay panel; renaming that object makes this return
// false.
bool DriverBot::ParkingBarShown() const {
    UIManager* ui = hud.Get();
    Transform* bar = ui && ui->GamePlayPanel ? ui->GamePlayPanel->transform()->Find("ParkingBar") : nullptr;
    return bar && bar->gameObject()->activeSelf();
}

// Being seated is read off the get-out button's own active flag, so hiding a panel above the
// button does not make the bot think it is on foot. GetInShown differs: it needs the button's
// parents active too.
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

// Looks at the direct parent of the player's body only; null on foot, or when that parent carries
// no Vehicle.
veh::Vehicle* DriverBot::MyVehicle() const {
    if (!self) return nullptr;
    Transform* parent = self->transform()->parent();
    return parent ? parent->gameObject()->GetComponent<veh::Vehicle>() : nullptr;
}

glm::vec3 DriverBot::Me() const { return self ? self->transform()->position() : glm::vec3(0); }

// Builds a bit set of the tasks still open. A row's children are used by position: 0 is the target
// number, 1 the count so far, 3 the done mark, so reordering them in the scene breaks this.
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
        // Target 5 with count 2 sets the bit; 5 of 5 does not. An unreadable number arrives as -1
        // and leaves the task out.
        if (!done && target > 0 && count >= 0 && count < target) out |= Bit(t);
    }
    return out;
}

// ---- Choosing -------------------------------------------------------------------

void DriverBot::SetMode(Mode mode, const std::string& what) {
    if (mode_ != mode || activity_ != what) {
        // The walk and the quarry are dropped only when the mode itself changes. Going from
        // "throw" to "catch people" stays in Catch and keeps both.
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
        RouteGraph::LanesOf(map);
        RouteGraph::WalksOf(map);
    }
}

void DriverBot::OnDisable() { Release(); }

// Puts pedals, steering, handbrake and shift back to neutral. FixedUpdate does nothing once the
// level is over, so it would not clear the bot's last input itself.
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
        // Unscaled time, because scaled time does not advance while the panel is up. If the panel
        // is still open after the click, the count starts over and it is clicked again.
        readTime_ += platform::Time::unscaledDeltaTime();
        if (readTime_ >= kReadSeconds) {
            readTime_ = 0;
            if (Transform* close = ui->ObjectivePanel->transform()->Find("CloseButton"))
                if (auto* b = close->gameObject()->GetComponent<platform::Button>()) b->Click();
        }
        return;
    }
    // Cleared whenever no objective panel is up, so the next one gets its full reading time.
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
    // Runs before wasSeated_ is overwritten and while boarding_ still names the vehicle of the
    // last seated step. Only an exit the bot did not press for marks that vehicle as finished.
    if (wasSeated_ && !seated && !leftByChoice_) lastLeft_ = boarding_;
    if (seated) {
        boarding_ = MyVehicle();
        leftByChoice_ = false;
    }
    wasSeated_ = seated;

    decideTimer_ -= dt;
    // Decides about four times a second; at a 0.02 s step that is every 13th step. Idle and
    // Objective decide on each step, so the bot leaves them without delay.
    if (decideTimer_ <= 0 || mode_ == Mode::Idle || mode_ == Mode::Objective) {
        decideTimer_ = kDecideSeconds;
        Decide();
    }
}

// The order of the tests is the priority. With punch and catch both open, empty hands lead to
// Punch, but someone already held is thrown first. Tasks come before hunting, and hunting before
// following the arrow.
void DriverBot::Decide() {
    ArrowLookAt* arrow = ArrowLookAt::instance.Get();
    Transform* target = arrow && arrow->gameObject()->activeInHierarchy() ? arrow->PointedAt() : nullptr;
    // Stays set once the arrow has pointed at a pedestrian, so the hunt goes on when the arrow
    // later shows something else or is hidden.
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
    // A checkpoint is driven through; at any other target the bot is to stop.
    const bool gate = target->gameObject()->CompareTag(frontend::Constants::tagCheckpoint);
    SetMode(Mode::Drive, gate ? "drive the route" : "park");
}

// ---- Doing ----------------------------------------------------------------------

void DriverBot::FixedUpdate() {
    const float dt = platform::Time::deltaTime();
    if (!control || !self) return;
    if (LevelOver()) return;  // Update has let go
    // Comes before the switch, so a mode chosen in this step is acted on in the same step.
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
            // A new target replans at once; otherwise the route is refreshed every 4 seconds from
            // wherever the vehicle has got to.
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
                // Waits until the vehicle has almost stopped, rolling forwards or backwards.
                // PressGetOut may be called on each step, since it drops presses during the
                // cooldown and the seat lock.
                if (MyVehicle() && std::abs(MyVehicle()->forwardSpeed()) < 1) PressGetOut();
            } else {
                control->VehicleHandBrake(false);
                // With true, the vehicle just left is allowed again. boarding_ still names it, so
                // the bot usually walks back to it, and gets out and in by turns until the HUD no
                // longer lists the task.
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
    // Set before the call so that Think, on seeing the seat empty, does not take this vehicle for
    // a finished leg. Think clears it again on seated steps.
    leftByChoice_ = true;
    control->GetOutVehicle();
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
        const RouteGraph& g = RouteGraph::WalksOf(map);
        std::vector<int> nodes = g.AStar(g.NearestNode(p), g.NearestNode(goal));
        // Leave out a first node that is beside the bot or behind it.
        while (nodes.size() >= 2) {
            const glm::vec3 a = g.pos[static_cast<size_t>(nodes[0])], b = g.pos[static_cast<size_t>(nodes[1])];
            // Keeps the first node only if it is over 3 m away and the next leg does not lead
            // back. With the bot at 0 and nodes at -5 and 20, the node at -5 is dropped and the
            // bot heads straight for 20. The last node always stays.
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
    // The goal is compared with the one from the previous call, so a jump of over 4 m replans at
    // once. A goal that creeps along just drags the path's last point with it until the 2 second
    // timer replans.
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
    // Corners closer than 1.5 m are taken as passed, which stops the bot circling one it cannot
    // quite hit. The +2 keeps the goal itself from being skipped.
    while (walkPath_.next + 2 < walkPath_.points.size() && FlatLength(walkPath_.points[walkPath_.next + 1] - p) < 1.5f)
        ++walkPath_.next;
    const glm::vec3 aim = Pursue(walkPath_, p, 2.5f);
    const float angle = TurnAngle(self->forward(), aim - p);
    control->VehicleSteer(std::clamp(angle * 2.5f, -1.0f, 1.0f));
    float amount = walkRun_ ? 1.0f : 0.5f;
    // Nearly stops for a sharp turn, so the bot turns round rather than running a wide arc.
    if (std::abs(angle) > 1.0f) amount = 0.15f;
    // Eases off near the goal: 2 m away allows 0.75, 1 m away 0.55. The minimum keeps the slower
    // turning speed when that applies.
    if (toGoal < 3) amount = std::min(amount, 0.35f + toGoal * 0.2f);
    control->VehicleAccelForward(amount);
    control->VehicleAccelBack(0);
    // Walking into something: plan again (perhaps around it).
    if (self->groundSpeed() < 0.3f && amount > 0.3f) {
        walkStuck_ += dt;
        if (walkStuck_ > 1.5f) {
            walkStuck_ = 0;
            // Zero makes the next WalkTo plan afresh, and the jump may clear something low. Slow
            // turning does not count as stuck, because its amount of 0.15 is below the 0.3 tested
            // above.
            walkReplan_ = 0;
            control->Jumping();
        }
    } else {
        walkStuck_ = 0;
    }
}

void DriverBot::FaceAndStop(const glm::vec3& point) {
    // Ends the current walk, so the next WalkTo plans from the new position instead of reusing the
    // old path.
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
    // An earlier choice is kept while it stays allowed, so the bot does not swing between two
    // vehicles that are about equally near.
    if (boarding_ && !best && (allowLastLeft || boarding_ != lastLeft_) && !boarding_->GetComponent<veh::TrafficDriver>())
        best = boarding_.Get();
    if (!best) {
        float bestD = 1e30f;
        for (veh::Vehicle* v : platform::FindObjectsOfType<veh::Vehicle>()) {
            if (v->GetComponent<veh::TrafficDriver>()) continue;
            if (!allowLastLeft && lastLeft_ && v == lastLeft_.Get()) continue;
            const float d = FlatLength(v->transform()->position() - Me());
            // Searches to twice the sight range, 280 m by default.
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
    // Arriving within 0.4 m lies well inside the 2.5 m tested above, so the bot does not stop
    // short of where it may press the button.
    WalkTo(DoorOf(*best), 0.4f);
    Walk(dt);
}

}  // namespace gameplay
