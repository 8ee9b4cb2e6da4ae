// The driver bot at the wheel: planning a route on the lane map and driving
// it, phase by phase — steering, the speed the road allows, the pedals.
#include <algorithm>
#include <cmath>

#include "gameplay/ArrowLookAt.h"
#include "gameplay/DriverBot.h"
#include "gameplay/DriverBotInternal.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

namespace gameplay {
namespace {

namespace veh = platform::vehicles;
using platform::Transform;
using driver_bot::Pursue;
using driver_bot::TurnAngle;

constexpr float kPi = 3.14159265f;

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

}  // namespace

// The vehicle as the bot sees it this step.
struct DriverBot::DriveView {
    veh::Vehicle* v;
    glm::vec3 p, heading, right;
    // The route's shift while going round a vehicle that does not move.
    glm::vec3 offset;
    float speed, half;
    bool bus;
};

void DriverBot::PlanDrive(const glm::vec3& goal, bool stopAtGoal) {
    drivePath_ = {};
    veh::Vehicle* v = MyVehicle();
    if (!v || !map) return;
    const RouteGraph& g = RouteGraph::LanesOf(map);
    const glm::vec3 p = v->transform()->position();
    const glm::vec3 heading = FlatDir(v->transform()->forward());
    ArrowLookAt* arrow = ArrowLookAt::instance.Get();
    Transform* target = arrow ? arrow->PointedAt() : nullptr;
    const glm::vec3 facing = target ? FlatDir(target->forward()) : heading;
    const auto starts = g.StartLanes(p, heading);
    const RouteGraph::Reach reach = g.Dijkstra(starts);
    int via = -1;
    float best = 1e30f;
    for (auto [a, extra] : g.GoalNodes(goal, facing)) {
        const float c = reach.cost[static_cast<size_t>(a)] + FlatLength(goal - g.pos[static_cast<size_t>(a)]) + extra;
        if (c < best) {
            best = c;
            via = a;
        }
    }
    if (via < 0) via = g.NearestNode(goal);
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
    DriveView at{};
    at.v = v;
    at.p = v->transform()->position();
    at.heading = FlatDir(v->transform()->forward());
    at.speed = v->forwardSpeed();
    const bool bike = dynamic_cast<veh::Bike*>(v) != nullptr;
    const auto* car = dynamic_cast<veh::Car*>(v);
    at.bus = car && car->isBus;
    const float cruise = bike ? bikeCruise : at.bus ? busCruise : carCruise;
    at.half = v->desc.chassisSize.z * 0.5f;
    at.right = glm::vec3(at.heading.z, 0, -at.heading.x);
    overtakeTime_ = std::max(0.0f, overtakeTime_ - dt);
    at.offset = overtakeTime_ > 0 ? at.right * (overtakeSide_ * kLaneWidth) : glm::vec3(0);

    float alpha = 0;
    const float steer = SteerOnPath(at, alpha);

    // Speed: cruise, slow for turns, stop at the goal, at red lights and
    // behind traffic.
    float want = cruise;
    const auto [turn, turnAt] = UpcomingTurn(drivePath_, at.p, 45);
    if (turn > 0.35f) {
        const float turnSpeed = turn > 1.2f ? (at.bus ? 5.5f : 6.5f) : 9.0f;
        want = std::min(want, std::sqrt(turnSpeed * turnSpeed + 2 * 2.5f * std::max(0.0f, turnAt - at.half)));
    }
    if (std::abs(alpha) > 0.5f) want = std::min(want, 5.0f);
    bool backUp = false;
    if (stopAtGoal_) want = BaySpeed(at, want, backUp, dt);
    want = SignalSpeed(at, want);
    want = TrafficSpeed(at, want, dt);
    Pedals(at, want, steer, backUp, dt);
}

float DriverBot::SteerOnPath(const DriveView& at, float& alpha) {
    const veh::Vehicle* v = at.v;
    const glm::vec3 lookPoint =
        Pursue(drivePath_, at.p, std::clamp(2 + 0.7f * std::abs(at.speed), 4.0f, 13.0f)) + at.offset;
    // Off the planned road: plan again from here.
    if (drivePath_.next + 1 < drivePath_.points.size()) {
        const glm::vec3 a = drivePath_.points[drivePath_.next], b = drivePath_.points[drivePath_.next + 1];
        const glm::vec3 dir = FlatDir(b - a);
        const glm::vec3 rel = Flat(at.p - a);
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
    const glm::vec3 toLook = lookPoint - (at.p + at.heading * rearAxle);
    alpha = TurnAngle(at.heading, toLook);
    const float look = std::max(3.0f, FlatLength(toLook));
    const float wheelAngle = std::atan2(2 * wheelbase * std::sin(alpha), look);
    const float speedFrac = std::clamp(std::abs(at.speed) / std::max(v->desc.topSpeed, 0.1f), 0.0f, 1.0f);
    const float lock = (1.0f + (v->desc.highSpeedSteerFactor - 1.0f) * speedFrac) * v->desc.maxSteerAngle * kPi / 180;
    return std::clamp(wheelAngle / std::max(lock, 0.05f), -1.0f, 1.0f);
}

float DriverBot::BaySpeed(const DriveView& at, float want, bool& backUp, float dt) {
    const float toGoal = DistanceAlong(drivePath_, at.p, drivePath_.points.size() - 1);
    // The bay: slow to a stop on it; gone past, back up straight.
    const glm::vec3 rel = Flat(driveGoal_ - at.p);
    const float ahead = glm::dot(rel, at.heading);
    const float toBay = glm::length(rel);
    const float d = toBay < 12 ? ahead : std::min(toGoal, toBay);
    want = std::min(want, std::sqrt(2 * 1.4f * std::max(0.0f, d - 0.3f)));
    if (toBay < 12 && ahead < 0.6f) {
        want = 0;
        backUp = ahead < -0.8f && ahead > -12;
    }
    // Stopped by the bay but the parking bar does not fill: not in it.
    // Back up and come in again.
    if (toBay < 12 && want == 0 && std::abs(at.speed) < 0.3f && !backUp && reverseTime_ <= 0) {
        parkWait_ += dt;
        if (parkWait_ > 1.5f && !ParkingBarShown()) {
            // Far enough back to line up with the bay on the way in.
            const float lateral = glm::length(rel - at.heading * ahead);
            parkWait_ = 0;
            reverseTime_ = 2.5f + lateral;
            reverseSteer_ = 0;
        }
    } else {
        parkWait_ = 0;
    }
    return want;
}

float DriverBot::SignalSpeed(const DriveView& at, float want) const {
    for (size_t i = drivePath_.next + 1; i < drivePath_.points.size(); ++i) {
        const int group = drivePath_.signals[i];
        if (group < 0) continue;
        const float d = DistanceAlong(drivePath_, at.p, i) - at.half - 1.5f;
        if (d > 60) break;
        const veh::SignalColor light = map->signal(group);
        const bool canStop = at.speed * at.speed < 2 * 4.0f * std::max(d, 0.0f);
        if (light == veh::SignalColor::Red || (light == veh::SignalColor::Yellow && canStop))
            want = std::min(want, std::sqrt(2 * 3.0f * std::max(0.0f, d)));
        if (d > -at.half) break;  // only the next stop line counts
    }
    return want;
}

float DriverBot::TrafficSpeed(const DriveView& at, float want, float dt) {
    const glm::vec3 p = at.p, heading = at.heading, right = at.right;
    const float half = at.half;
    // Vehicles ahead in the corridor of travel (shifted while going round).
    float gap = 1e9f;
    platform::PhysicsWorld* world = platform::PhysicsWorld::Current();
    auto nearestAhead = [&](float lateral, float width, float from, float to) {
        float nearest = 1e9f;
        if (!world) return nearest;
        for (platform::Rigidbody* rb : world->rigidbodies()) {
            if (rb == at.v->body() || !rb->gameObject()->CompareTag("Vehicle")) continue;
            const glm::vec3 rel = Flat(rb->position() - p);
            const float along = glm::dot(rel, heading);
            if (along < from || along > to) continue;
            if (std::abs(glm::dot(rel, right) - lateral) > width) continue;
            nearest = std::min(nearest, along);
        }
        return nearest;
    };
    if (const float ahead = nearestAhead(glm::dot(at.offset, right), 2.2f, 0, 40); ahead < 1e8f)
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
    if (blockedTime_ > kOvertakeAfter && overtakeTime_ <= 0 && std::abs(at.speed) < 0.8f) {
        for (const float side : {-1.0f, 1.0f}) {
            if (nearestAhead(side * kLaneWidth, 2.0f, -half - 3, 25) < 1e8f) continue;
            const glm::vec3 from = p + glm::vec3(0, 1.0f, 0);
            if (driver_bot::WallBetween(from, from + heading * 12.0f + right * (side * kLaneWidth))) continue;
            overtakeSide_ = side;
            overtakeTime_ = kOvertakeSeconds;
            reverseTime_ = 1.0f;
            reverseSteer_ = 0;
            blockedTime_ = 0;
            break;
        }
    }
    return want;
}

void DriverBot::Pedals(const DriveView& at, float want, float steer, bool backUp, float dt) {
    const float speed = at.speed;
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

}  // namespace gameplay
