// The driver bot on foot among traffic and people: striking the vehicles a
// task asks for, punching, catching and throwing pedestrians, hunting the
// enemies.
#include <algorithm>
#include <cmath>

#include "gameplay/ArrowLookAt.h"
#include "gameplay/DriverBot.h"
#include "gameplay/DriverBotInternal.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/traffic.h"

namespace gameplay {
namespace {

namespace veh = platform::vehicles;
using platform::GameObject;
using platform::Transform;
using driver_bot::Bit;
using driver_bot::TurnAngle;

bool IsStruck(GameObject* vehicle) {
    return vehicle->transform()->childCount() > 4 && vehicle->transform()->GetChild(4)->gameObject()->activeSelf();
}

// What kind of traffic a vehicle is, as its model shows.
Tasktype KindOf(const veh::Vehicle& v) {
    if (dynamic_cast<const veh::Bike*>(&v)) return Tasktype::bikehit;
    if (auto* car = dynamic_cast<const veh::Car*>(&v); car && car->isBus) return Tasktype::bushit;
    return Tasktype::carhit;
}

}  // namespace

// A vehicle of the traffic around, as seen.
struct DriverBot::Seen {
    veh::Vehicle* v;
    glm::vec3 pos, vel;
    float dist;
    bool wanted;
};

bool DriverBot::StepOut() {
    if (Seated()) {
        control->VehicleAccelForward(0);
        control->VehicleAccelBack(0);
        control->VehicleHandBrake(true);
        if (MyVehicle() && std::abs(MyVehicle()->forwardSpeed()) < 1) PressGetOut();
        return true;
    }
    control->VehicleHandBrake(false);
    return false;
}

std::vector<DriverBot::Seen> DriverBot::SeeTraffic(unsigned want) const {
    const glm::vec3 p = Me();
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
    return seen;
}

float DriverBot::HitReach(const veh::Vehicle& v) const {
    // The hit zone: 1.3 m ahead, 1.5 m round.
    const glm::vec3 zone = Me() + self->forward() * 1.3f + glm::vec3(0, 1.0f, 0);
    const glm::vec3 local = v.transform()->InverseTransformPoint(zone) - v.desc.chassisCenter;
    const glm::vec3 half = v.desc.chassisSize * 0.5f;
    return glm::length(local - glm::clamp(local, -half, half));
}

void DriverBot::Strike(const veh::Vehicle& v) {
    FaceAndStop(v.transform()->position());
    if (buttonCooldown_ <= 0) {
        buttonCooldown_ = 0.45f;
        control->Punchbtn();
    }
}

void DriverBot::StrikeTraffic(float dt) {
    if (StepOut()) return;
    const std::vector<Seen> seen = SeeTraffic(RemainingTasks());

    // Steps 1 to 3 act on what is seen; only waiting at a station counts as idle.
    const float idleBefore = stationIdle_;
    stationIdle_ = 0;

    // 1. Anything wanted in reach: strike now.
    for (const Seen& s : seen)
        if (s.wanted && s.dist < 10 && HitReach(*s.v) < 1.3f) return Strike(*s.v);
    if (ApproachStanding(seen, dt) || Intercept(seen, dt)) return;
    stationIdle_ = idleBefore;
    KeepStation(seen, dt);
}

// 2. Something standing still close by: walk up to it. A vehicle of another
// kind held up in front of the bot is struck too, to clear the lane for the
// ones behind it.
bool DriverBot::ApproachStanding(const std::vector<Seen>& seen, float dt) {
    const glm::vec3 p = Me();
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
    if (!target) return false;
    quarry_ = target->v->gameObject();
    if (HitReach(*target->v) < 1.3f) {
        Strike(*target->v);
        return true;
    }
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
        return true;
    }
    WalkTo(aim, 0.5f);
    Walk(dt);
    return true;
}

// 3. A wanted one coming this way: step into its lane ahead of it.
bool DriverBot::Intercept(const std::vector<Seen>& seen, float dt) {
    constexpr float kRun = 5.5f;
    const glm::vec3 p = Me();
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
            return true;
        }
        WalkTo(spot, 0.4f);
        Walk(dt);
        return true;
    }
    return false;
}

// 4. Stand on the line between the two lanes of one way of a street, facing
// the traffic: vehicles in both lanes stop for a person that close, and the
// bot steps up to them. The street with the most traffic on its way is
// chosen. A station where nothing wanted came by for a while is given up:
// the traffic may be jammed upstream or route around it.
void DriverBot::KeepStation(const std::vector<Seen>& seen, float dt) {
    const glm::vec3 p = Me();
    if (hasStation_ && stationIdle_ > kStationPatience) {
        spentStations_.push_back(station_);
        if (spentStations_.size() > 6) spentStations_.erase(spentStations_.begin());
        stationIdle_ = 0;
        stationTimer_ = 0;
    }
    stationTimer_ -= dt;
    if (stationTimer_ <= 0 || !hasStation_) {
        stationTimer_ = 5;
        ChooseStation(seen);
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

void DriverBot::ChooseStation(const std::vector<Seen>& seen) {
    const glm::vec3 p = Me();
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

void DriverBot::HandlePeople(float dt, bool catching, bool hunting) {
    if (StepOut()) return;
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
    GameObject* prey = ChoosePrey(dt, hunting);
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

GameObject* DriverBot::ChoosePrey(float dt, bool hunting) {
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
    return prey;
}

}  // namespace gameplay
