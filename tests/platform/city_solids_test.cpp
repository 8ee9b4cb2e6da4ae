// What a vehicle driven off the road meets in the city: a tree's trunk and a
// traffic-light post stop it, and the barrier round the city keeps every
// kind of vehicle in, straight on or at a slant.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/physics/physics.h"
#include "platform/vehicles/vehicles.h"
#include "tests/support/engine_fixture.h"

using namespace platform;
using namespace platform::vehicles;
using citybus::test::EngineTest;

namespace {

class CitySolids : public EngineTest {
protected:
    PhysicsWorld world{engine};
    City city;
    Vehicle* vehicle = nullptr;

    // The small city (roads every 60 m from -120 to 120) and, at `at` facing
    // `yaw` degrees, a vehicle of `kind` driven straight on at full throttle.
    void Build(VehicleKind kind, glm::vec3 at, float yaw) {
        engine.BuildScene("City", [&](Scene&) {
            city = BuildCity(CityDesc{});
            city.signals->cycle = false;
            GameObject* go = Instantiate(PlayerVehiclePrefab(kind, Color::White()), at + glm::vec3(0, 0.3f, 0),
                                         EulerToQuat({0, yaw, 0}));
            vehicle = go->GetComponent<Vehicle>();
            vehicle->parked = false;
        });
        RunSeconds(0.5);
        vehicle->input = VehicleInput{1, 0, 0, false, false};
    }
    glm::vec3 pos() const { return vehicle->transform()->position(); }
    // How far east the vehicle's chassis reaches.
    float FrontX() const {
        const auto* box = vehicle->GetComponent<BoxCollider>();
        const Transform* t = vehicle->transform();
        float x = -1e30f;
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 h = box->size * 0.5f;
            const glm::vec3 c = box->center + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
            x = std::max(x, t->TransformPoint(c).x);
        }
        return x;
    }

    // Where the nearest tree trunk or traffic-light post to `to` stands, and
    // the collider it belongs to.
    static Collider* Nearest(const City& c, bool tree, glm::vec3 to, glm::vec3& at) {
        Collider* best = nullptr;
        float bestD = 1e30f;
        auto consider = [&](Collider* col, glm::vec3 p) {
            p.y = 0;
            if (glm::distance(p, to) < bestD) {
                bestD = glm::distance(p, to);
                best = col;
                at = p;
            }
        };
        if (tree) {
            for (auto* set : c.root->GetComponentsInChildren<BoxSetCollider>())
                for (const BoxSetCollider::Box& b : set->boxes())
                    consider(set, set->transform()->TransformPoint(set->center + b.center));
        } else {
            for (auto* col : c.root->GetComponentsInChildren<BoxCollider>())
                if (col->gameObject()->name == "Post") consider(col, col->transform()->position());
        }
        return best;
    }
};

struct Obstacle {
    const char* name;
    bool tree;  // else a traffic-light post
};
void PrintTo(const Obstacle& c, std::ostream* os) { *os << c.name; }

class CityObstacle : public CitySolids, public ::testing::WithParamInterface<Obstacle> {};

// A car run at a tree or a post from 25 m back stops at it: its middle never
// gets past the obstacle.
TEST_P(CityObstacle, StopsACarDrivenAtIt) {
    const Obstacle& c = GetParam();
    // Find one first, on a city built for looking.
    engine.BuildScene("Look", [&](Scene&) { city = BuildCity(CityDesc{}); });
    glm::vec3 at(0);
    Collider* found = Nearest(city, c.tree, {30, 0, 30}, at);
    ASSERT_TRUE(found) << "the city has no " << c.name;
    EXPECT_FALSE(found->isTrigger);
    EXPECT_EQ(found->attachedRigidbody(), nullptr) << "a static collider";
    // Drive along x towards it, the car's middle line through its middle.
    Build(VehicleKind::Car, at - glm::vec3(25, 0, 0), 90);
    RunSeconds(4);
    EXPECT_LT(pos().x, at.x) << "the car went through the " << c.name;
    EXPECT_LT(std::abs(vehicle->forwardSpeed()), 3) << "the car is still going";
}

INSTANTIATE_TEST_SUITE_P(City, CityObstacle,
                         ::testing::Values(Obstacle{"Tree", true}, Obstacle{"TrafficLightPost", false}),
                         [](const auto& test) { return std::string(test.param.name); });

struct Escape {
    const char* name;
    VehicleKind kind;
    glm::vec3 from;
    float yaw;  // degrees: 90 straight at the east barrier, 45 at a slant
};
void PrintTo(const Escape& c, std::ostream* os) { *os << c.name; }

class CityEdge : public CitySolids, public ::testing::WithParamInterface<Escape> {};

TEST_P(CityEdge, NoVehicleLeavesTheCity) {
    const Escape& c = GetParam();
    // Along a road to the easternmost one, across it and its sidewalk.
    Build(c.kind, c.from, c.yaw);
    const glm::vec3 inner = city.boundaryMax;
    ASSERT_GT(inner.x, 120 + 10) << "the barrier stands past the outer sidewalk";
    float reached = -1e30f;
    for (int i = 0; i < 10 * 60; ++i) {
        Frames(1);
        reached = std::max(reached, FrontX());
        // A hard hit sinks a little way in before the contact pushes back.
        ASSERT_LT(reached, inner.x + 0.5f) << "after " << i << " frames: through the barrier";
    }
    EXPECT_GT(reached, inner.x - 0.5f) << "never reached the barrier";
    EXPECT_LT(FrontX(), inner.x + 0.1f) << "rests inside the barrier";
}

INSTANTIATE_TEST_SUITE_P(City, CityEdge,
                         ::testing::Values(Escape{"CarStraightOn", VehicleKind::Car, {70, 0, -3}, 90},
                                           Escape{"BusStraightOn", VehicleKind::Bus, {70, 0, -3}, 90},
                                           Escape{"BikeStraightOn", VehicleKind::Bike, {70, 0, -3}, 90},
                                           Escape{"CarAtASlant", VehicleKind::Car, {112, 0, -16}, 45}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
