// The busiest level in play: one whole frame of the gameplay scene (the
// game's behaviours, the HUD's, the vehicle package, the physics step and
// its callbacks) against Bullet's stepSimulation alone on the same world.
// The ratio is what the game and the engine layer add on top of the
// simulation. Drawing is left out (no render or UI backend): it is the
// renderer's cost, measured with the window benchmarks.
//
// Both sides run the same sequence, a game frame then a bare Bullet step,
// and each times its own half. A world stepped on its own for a while calms
// down (no one drives the traffic, people stop walking) and gets cheaper to
// step, so timing the bare steps in a run of their own would compare the
// frame against a different world.
#include <memory>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "bench/ratio.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/SessionManager.h"
#include "gameplay/UIManager.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/traffic.h"
#include "scenes/gameplay_scene.h"
#include "scenes/scenes.h"

namespace {

constexpr double kStep = 0.02;  // one fixed step per frame

// Most traffic, then most level objects, then nearest the middle of the
// city (where the streets around the player fill up completely).
int BusiestLevel() {
    const auto& levels = scenes::GameplayLevels();
    int best = 0;
    float bestScore = -1e30f;
    for (size_t i = 0; i < levels.size(); ++i) {
        const scenes::LevelDef& l = levels[i];
        float score = static_cast<float>(l.trafficVehicles + l.trafficPedestrians) * 1000 +
                      static_cast<float>(l.Enemies.size()) * 10;
        for (const auto& leg : l.levelthing) score += 10 * static_cast<float>(1 + leg.extrathings.size());
        if (!l.levelthing.empty()) score -= glm::length(l.levelthing.front().StartingPoint.pose.position) / 100;
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

struct BusyLevel {
    platform::Engine engine;
    platform::PhysicsWorld world{engine};
    platform::vehicles::TrafficManager* traffic = nullptr;
    int level = 0;

    BusyLevel() {
        scenes::RegisterGameplayScene(engine);
        level = BusiestLevel();
        gameplay::SessionManager::CurrentLevel = level;
        engine.LoadSceneImmediate(scenes::kGameplayScene);
        engine.Tick(kStep);
        // In play: the opening objective closed, the countdown kept from ending.
        if (auto* manager = gameplay::GamePlayManager::Instance.Get()) {
            if (manager->mUImanager) manager->mUImanager->ExitObjectivePanel();
            manager->Timee = 1e9f;
        }
        traffic = platform::FindObjectOfType<platform::vehicles::TrafficManager>();
        for (int i = 0; i < 60 * 50 && traffic && !Full(); ++i) engine.Tick(kStep);
        engine.RunFrames(100, kStep);  // let the traffic get going
    }
    bool Full() const {
        return traffic->liveVehicles >= traffic->maxVehicles && traffic->livePedestrians >= traffic->maxPedestrians;
    }
};

BusyLevel& Busy() {
    static std::unique_ptr<BusyLevel> busy;
    if (!busy) {
        citybus::bench::ReleaseSharedScene();
        busy = std::make_unique<BusyLevel>();
        citybus::bench::HoldSharedScene([] { busy.reset(); });
    }
    return *busy;
}

void BareStep(BusyLevel& b) {
    b.world.bullet().stepSimulation(static_cast<btScalar>(kStep), 1, static_cast<btScalar>(kStep));
}

void BM_BusiestLevelFrame(benchmark::State& state) {
    BusyLevel& b = Busy();
    for (auto _ : state) {
        state.PauseTiming();
        BareStep(b);
        state.ResumeTiming();
        b.engine.Tick(kStep);
    }
    state.counters["level"] = b.level;
    state.counters["vehicles"] = static_cast<double>(b.traffic ? b.traffic->spawnedVehicles().size() : 0);
    state.counters["pedestrians"] = static_cast<double>(b.traffic ? b.traffic->spawnedPedestrians().size() : 0);
}

void BM_BusiestLevelStepSimulation(benchmark::State& state) {
    BusyLevel& b = Busy();
    for (auto _ : state) {
        state.PauseTiming();
        b.engine.Tick(kStep);
        state.ResumeTiming();
        BareStep(b);
    }
}

[[maybe_unused]] const int registered = [] {
    citybus::bench::RegisterInTurns(4, {"BM_BusiestLevelFrame", BM_BusiestLevelFrame},
                                    {"BM_BusiestLevelStepSimulation", BM_BusiestLevelStepSimulation},
                                    [](benchmark::internal::Benchmark* b) {
                                        b->Unit(benchmark::kMicrosecond);
                                        citybus::bench::QuickTurns(b, 4);
                                    });
    return 0;
}();

}  // namespace

CITYBUS_RATIO("busiest_level_frame_vs_bullet_step", "BM_BusiestLevelFrame", "BM_BusiestLevelStepSimulation", 1.5);
