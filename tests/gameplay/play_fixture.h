#pragma once
// The gameplay scene on real physics, with the player's pieces the zone,
// control and hit tests need: the sensor that carries PlayerThings (a
// kinematic trigger moved by the test), the controls bridge, and trigger
// zones placed by the test.
#include <string>

#include "gameplay/ArrowLookAt.h"
#include "gameplay/GameControl.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/PlayerSensor.h"
#include "gameplay/PlayerThings.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {

class PlayTest : public GameplayTest {
protected:
    static constexpr double kStep = 0.02;  // one fixed step per frame

    PlayTest() {
        platform::Time::SetFixedDeltaTime(static_cast<float>(kStep));
        ResetControls();
    }
    ~PlayTest() override { ResetControls(); }

    /// The control statics live for the process; each test starts from rest.
    static void ResetControls() {
        using gameplay::GameControl;
        GameControl::accelFwd = GameControl::accelBack = GameControl::steerAmount = 0;
        GameControl::shift = GameControl::brake = GameControl::driving = false;
        GameControl::jump = GameControl::Punching = GameControl::hold = GameControl::Catching = false;
        GameControl::catched = false;
        // The tutorial switch outlives levels; each test starts with driving allowed.
        gameplay::GamePlayManager::allowEnteringVehicles = true;
        platform::vehicles::TouchControls::allowEntering = true;
    }

    /// Plays `levels` and adds the player's sensor (at `at`) and the bridge.
    void Start(const std::vector<scenes::LevelDef>& levels, glm::vec3 at = {0, 1, -200}) {
        Play(levels);
        // The scene's sensor follows the player; here the test moves it.
        sensor = platform::FindObjectOfType<gameplay::PlayerThings>();
        if (sensor)
            if (auto* follow = sensor->GetComponent<gameplay::PlayerSensor>()) follow->SetEnabled(false);
        if (!sensor) {
            auto* go = platform::GameObject::Create("PlayerSensor");
            go->transform()->SetPosition(at);
            auto* body = go->AddComponent<platform::Rigidbody>();
            body->isKinematic = true;
            body->useGravity = false;
            auto* sphere = go->AddComponent<platform::SphereCollider>();
            sphere->isTrigger = true;
            sphere->radius = 0.5f;
            sensor = go->AddComponent<gameplay::PlayerThings>();
        }
        MoveSensor(at);
        control = gameplay::GameControl::manager.Get();
        if (!control) control = platform::GameObject::Create("GameControl")->AddComponent<gameplay::GameControl>();
    }
    void Start(const scenes::LevelDef& level, glm::vec3 at = {0, 1, -200}) {
        Start(std::vector<scenes::LevelDef>{level}, at);
    }

    /// A static trigger box tagged `tag`.
    static platform::BoxCollider* Zone(const std::string& tag, glm::vec3 at, glm::vec3 size = {10, 4, 2}) {
        auto* go = platform::GameObject::Create("Zone " + tag);
        go->tag = tag;
        go->transform()->SetPosition(at);
        auto* box = go->AddComponent<platform::BoxCollider>();
        box->isTrigger = true;
        box->size = size;
        return box;
    }

    void MoveSensor(glm::vec3 at) { sensor->transform()->SetPosition(at); }
    /// Frames of exactly one fixed step each.
    void Steps(int n) { Frames(n, kStep); }
    void StepSeconds(double seconds) { Steps(static_cast<int>(seconds / kStep + 0.5)); }

    platform::PhysicsWorld world{engine};
    gameplay::PlayerThings* sensor = nullptr;
    gameplay::GameControl* control = nullptr;
};

}  // namespace citybus::test
