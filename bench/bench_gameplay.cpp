// The per-frame cost of the gameplay scene in play, with the busiest level
// loaded and nothing physical moving (no physics world, no traffic), against a frame of as many behaviours
// with an empty Update. The scene holds far more behaviours (every widget,
// the level, the managers) than it ticks: most of them do no per-frame work
// and must cost nothing, so the scene's frame should stay close to a frame
// of idle behaviours of the same population.
#include "bench/ratio.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>

#include "gameplay/GamePlayManager.h"
#include "gameplay/SessionManager.h"
#include "gameplay/UIManager.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/vehicle.h"
#include "platform/vehicles/vehicle_entry.h"
#include "platform/ui/ui.h"
#include "platform/vehicles/traffic.h"
#include "scenes/gameplay_scene.h"
#include "scenes/scenes.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Most objects and most per-frame work: legs, checkpoints, extra objects,
// enemies, cues and tasks.
int BusiestLevel() {
    const auto& levels = scenes::GameplayLevels();
    int best = 0;
    size_t bestScore = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const scenes::LevelDef& l = levels[i];
        size_t score = l.Enemies.size() + (l.useTime ? 5 : 0) + (l.KillEnemy ? 5 : 0);
        for (bool task : {l.usehitBike, l.usehitCar, l.usehitBus, l.usepublicPunch, l.usepublicCatch, l.useSnatchCar})
            score += task ? 3 : 0;
        for (const auto& leg : l.levelthing)
            score += 4 + leg.extrathings.size() + leg.StartingPoint.children.size() +
                     (leg.Prntcheckpoints ? leg.Prntcheckpoints->size() : 0) + leg.Objectives.size();
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int LiveBehaviours(platform::Engine& engine) {
    int count = 0;
    engine.ForEachObject([&](platform::GameObject& go) {
        for (const auto& c : go.components())
            if (auto* b = dynamic_cast<platform::Behaviour*>(c.get()); b && b->isActiveAndEnabled()) ++count;
    });
    return count;
}

// The busiest level loaded into `engine` and in play, with no traffic
// spawned: the opening objective closed, and a countdown kept from running
// out so that every measured frame is a frame of play.
void LoadBusiestLevelInPlay(platform::Engine& engine, double frame) {
    scenes::RegisterGameplayScene(engine);
    gameplay::SessionManager::CurrentLevel = BusiestLevel();
    engine.LoadSceneImmediate(scenes::kGameplayScene);
    for (auto* traffic : platform::FindObjectsOfType<platform::vehicles::TrafficManager>()) {
        traffic->maxVehicles = 0;
        traffic->maxPedestrians = 0;
    }
    engine.Tick(frame);
    if (auto* manager = gameplay::GamePlayManager::Instance.Get()) {
        manager->mUImanager->ExitObjectivePanel();
        manager->Timee = 1e9f;
    }
    engine.RunFrames(2, frame);
}

int g_sceneBehaviours = 0;

void BM_GameplaySceneFrame(benchmark::State& state) {
    citybus::bench::ReleaseSharedScene();
    platform::Engine engine;
    // Nothing physical: no world steps here (the traffic's own cost is
    // measured with physics in the full-frame bench).
    LoadBusiestLevelInPlay(engine, kFrame);
    g_sceneBehaviours = LiveBehaviours(engine);
    for (auto _ : state) engine.Tick(kFrame);
    state.counters["behaviours"] = g_sceneBehaviours;
    state.counters["level"] = gameplay::SessionManager::CurrentLevel;
}

class IdleBehaviour : public platform::Behaviour {
public:
    void Update() override {}
};

void BM_IdleBehavioursFrame(benchmark::State& state) {
    if (g_sceneBehaviours == 0) {
        state.SkipWithError("runs after BM_GameplaySceneFrame, which counts the behaviours");
        return;
    }
    citybus::bench::ReleaseSharedScene();
    platform::Engine engine;
    engine.BuildScene("Bench", [&](platform::Scene&) {
        for (int i = 0; i < g_sceneBehaviours; ++i)
            platform::GameObject::Create("Idle")->AddComponent<IdleBehaviour>();
    });
    engine.RunFrames(2, kFrame);
    for (auto _ : state) engine.Tick(kFrame);
    state.counters["behaviours"] = g_sceneBehaviours;
}

// ---- a frame of play ----------------------------------------------------------

// A player's frame: the same level with its physics, the bus driven down its
// street by the HUD's accelerate pedal held down (as a player holds it), so
// the HUD follows a moving player (map, marker, speedometer, countdown) and
// the menus' navigation runs; no traffic. Against the bare Bullet step of
// the same world, taken in turns with the frames as in the busiest-level
// frame: the ratio is what a player's frame costs beyond the simulation
// (drawing left out). The bus is put back at its start every few seconds.
struct DrivingLevel {
    static constexpr double kStep = 0.02;
    static constexpr int kFramesPerRun = 200;

    platform::Engine engine;
    platform::PhysicsWorld world{engine};
    platform::Rigidbody* bus = nullptr;
    glm::vec3 start{0};
    glm::quat startRotation{1, 0, 0, 0};
    int frames = 0;

    DrivingLevel() {
        LoadBusiestLevelInPlay(engine, kStep);
        auto* entry = platform::FindObjectOfType<platform::vehicles::VehicleEntry>();
        platform::vehicles::Vehicle* vehicle = entry ? entry->vehicle() : nullptr;
        platform::GameObject* pedal = platform::GameObject::Find("HUD/ControllerUI/Accelerate");
        auto* button = pedal ? pedal->GetComponent<platform::Button>() : nullptr;
        if (!vehicle || !vehicle->body() || !button) return;
        bus = vehicle->body();
        start = bus->transform()->position();
        startRotation = bus->transform()->rotation();
        button->PointerDown();
    }
    bool Ready() const { return bus != nullptr; }
    void BackToStart() {
        if (++frames % kFramesPerRun != 0) return;
        bus->transform()->SetPositionAndRotation(start, startRotation);
        bus->SetVelocity(glm::vec3(0));
        bus->SetAngularVelocity(glm::vec3(0));
    }
};

DrivingLevel* Driving() {
    static std::unique_ptr<DrivingLevel> level;
    if (!level) {
        citybus::bench::ReleaseSharedScene();
        level = std::make_unique<DrivingLevel>();
        citybus::bench::HoldSharedScene([] { level.reset(); });
    }
    return level->Ready() ? level.get() : nullptr;
}

void BareStep(DrivingLevel& d) {
    d.world.bullet().stepSimulation(static_cast<btScalar>(DrivingLevel::kStep), 1,
                                    static_cast<btScalar>(DrivingLevel::kStep));
}

void Frame(DrivingLevel& d) { d.engine.Tick(DrivingLevel::kStep); }

// Turns of the bus put back at its start: the other side's step untimed,
// then the timed one.
void DrivingTurns(benchmark::State& state, void (*untimed)(DrivingLevel&), void (*timed)(DrivingLevel&)) {
    DrivingLevel* d = Driving();
    if (!d) {
        state.SkipWithError("the level has no bus to drive or no accelerate pedal");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        d->BackToStart();
        untimed(*d);
        state.ResumeTiming();
        timed(*d);
    }
}

// The bus's speed when the run ended: anywhere from standing (just put
// back at its start) to its top speed down the street.
void BM_PlayerDrivingFrame(benchmark::State& state) {
    DrivingTurns(state, BareStep, Frame);
    if (DrivingLevel* d = Driving()) state.counters["kmh"] = d->bus->speed() * 3.6;
}

void BM_PlayerDrivingStepSimulation(benchmark::State& state) { DrivingTurns(state, Frame, BareStep); }

constexpr int kTurns = 4;
[[maybe_unused]] const int registered = [] {
    citybus::bench::RegisterInTurns(kTurns, {"BM_GameplaySceneFrame", BM_GameplaySceneFrame},
                                    {"BM_IdleBehavioursFrame", BM_IdleBehavioursFrame},
                                    [](benchmark::internal::Benchmark* b) { citybus::bench::QuickTurns(b, kTurns); });
    citybus::bench::RegisterInTurns(kTurns, {"BM_PlayerDrivingFrame", BM_PlayerDrivingFrame},
                                    {"BM_PlayerDrivingStepSimulation", BM_PlayerDrivingStepSimulation},
                                    [](benchmark::internal::Benchmark* b) {
                                        b->Unit(benchmark::kMicrosecond);
                                        citybus::bench::QuickTurns(b, kTurns);
                                    });
    return 0;
}();

}  // namespace

CITYBUS_RATIO("gameplay_frame_vs_idle_behaviours", "BM_GameplaySceneFrame", "BM_IdleBehavioursFrame", 1.5);
CITYBUS_RATIO("player_frame_vs_bullet_step", "BM_PlayerDrivingFrame", "BM_PlayerDrivingStepSimulation", 1.5);
